// The login dialog's logic over the real panel session, whose link is a
// fake: what the dialog shows and how it ends for each way a login goes,
// and an offered update run through the update dialog once, with the
// dialog's timer ticking on meanwhile.
#include "deskset/CPanelLoginSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/tests/FakePanelLink.h"
#include "common/net/IpAddressText.h"
#include "common/net/NetworkCards.h"
#include "deskset/CLoginDialogLogic.h"
#include "deskset/tests/FakeLoginDialogParts.h"
#include "platform/Clock.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

constexpr std::uint16_t kPort = 41000;

// Reports one ordinary address and the loopback address, so the address the profile names exists
// whatever machine the test runs on.
bool FakeCards(std::vector<InterfaceAddress>* addresses, int*) {
  *addresses = {{Ipv4HostFromText("10.1.2.3"), false}, {Ipv4HostFromText("127.0.0.1"), true}};
  return true;
}

// Joins the dialog logic, the adapter, the real session and a fake link, with time moved by hand.
// The clock and the address source are process-wide, so the fixture installs them and takes them
// out again.
class PanelLoginSession : public ::testing::Test {
 protected:
  PanelLoginSession() {
    SetProcessClock(&m_clock);
    SetInterfaceAddressSource(&FakeCards);
    // The card list has to be queried after the source is replaced, and again after it is
    // restored, or a list from the other source would stay in use.
    QueryNetworkCardIpAddresses();
    CProfileSettings::SelectProfile("");
    (void)m_profile.SetServerIPAddress("10.9.9.9");
    (void)m_profile.SetDataIpPort(kPort);
    (void)m_profile.SetClientIPAddress("10.1.2.3");
    (void)m_profile.SetLoginCredentials("alice", "pw");
  }
  ~PanelLoginSession() override {
    SetInterfaceAddressSource(nullptr);
    QueryNetworkCardIpAddresses();
    // The clock is a member of this fixture; leaving it installed would keep a pointer to a
    // destroyed object.
    SetProcessClock(nullptr);
  }

  // A new login dialog opens.
  void OpenDialog() {
    // Resets the view in place, so the logic of an earlier opening still refers to a valid object
    // until emplace replaces it.
    m_view = test::CFakeLoginView();
    m_logic.emplace(m_view, LoginDialogServices{m_adapter, m_profile, m_configuration, m_domain, m_power}, false);
    m_logic->Open(m_firstStart);
  }
  // LOGIN, then the dialog's 100 ms timer a few times.
  void PressLogin() {
    // The click alone does not finish a login; the following ticks carry it on, three of them or
    // 300 ms.
    m_logic->OnLoginButton();
    Tick(3);
  }
  void Tick(int times) {
    for (int i = 0; i < times; ++i) {
      // Time moves before the tick, so the logic sees a full interval gone by each time.
      m_clock.AdvanceMs(CLoginDialogLogic::kTickMs);
      m_logic->Tick();
    }
  }

  CManualClock m_clock{100000};
  test::CTempFolder m_temp;
  CProfileSettings m_profile;
  CClientConfigurationData m_tables;
  test::CFakeAudioDevices m_devices;
  test::CFakePanelLink m_link;
  // Built from the link, tables, profile and devices above, and used by the adapter below. The
  // declaration order keeps each of them alive for as long as it is referred to.
  CPanelSession m_session{m_link, m_tables, m_profile, m_devices};
  std::vector<UpdateDialogResult> m_updateAnswers;
  int m_updateDialogs = 0;
  std::function<void()> m_duringUpdateDialog;
  // Stands in for the update dialog. The count goes up before the hook runs, and the nth dialog
  // returns the nth answer; one dialog more than there are answers makes at() throw instead of
  // reading past the end.
  CPanelLoginSession m_adapter{m_session, [this](IUpdateDownload& download) {
                                 ++m_updateDialogs;
                                 EXPECT_EQ(&download, &m_link.download);
                                 if (m_duringUpdateDialog) m_duringUpdateDialog();
                                 return m_updateAnswers.at(static_cast<std::size_t>(m_updateDialogs - 1));
                               }};
  test::CFakeLoginView m_view;
  test::CFakeConfigurationDialog m_configuration;
  test::CFakeDomainLogin m_domain;
  test::CFakePowerControl m_power;
  std::optional<CLoginDialogLogic> m_logic;
  bool m_firstStart = false;
};

// Runs one login per row and compares what the dialog shows with the session's state. LOGIN must
// be enabled again after a failure, but not while the login is pending or once it has succeeded.
TEST_F(PanelLoginSession, TheDialogShowsHowTheSessionsLoginWent) {
  struct Row {
    const char* what;
    // Changes a fresh fake link before the login; a link left as it is accepts.
    std::function<void(test::CFakePanelLink&)> link;
    const char* serverText;  // what the handler reports, if anything
    std::optional<LoginDialogResult> result;
    const char* message;
    PanelSessionState state;
  };
  const Row rows[] = {
      {"accepted", [](auto&) {}, nullptr, LoginDialogResult::LoggedIn, kAttemptingToConnectText,
       PanelSessionState::LoggedIn},
      {"refused", [](auto& link) { link.refuseAll = true; }, nullptr, std::nullopt, "Unable to connect to Crossbar!",
       PanelSessionState::Failed},
      {"no answer yet", [](auto& link) { link.checkDone = false; }, nullptr, std::nullopt, kAttemptingToConnectText,
       PanelSessionState::Connecting},
      {"rejected", [](auto& link) { link.loginSucceeded = false; }, "Provided login name and/or password is invalid!",
       std::nullopt, "Provided login name and/or password is invalid!", PanelSessionState::Failed},
      {"incompatible", [](auto& link) { link.compatible = false; }, nullptr, std::nullopt,
       "Software version is not compatible with Server!", PanelSessionState::Failed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Assigned in place, because the session keeps its reference to this very object.
    m_link = test::CFakePanelLink();
    row.link(m_link);
    // The row without an answer leaves the session connecting; this gives the next row a settled
    // start.
    m_session.SetFailed("");
    OpenDialog();
    if (row.serverText) {
      // The handler's text arrives while the link's answer is still awaited.
      m_link.loginFinished = false;
      // The answer is held back for one tick so the server's text is in the session before the
      // login is seen to have failed. The dialog must then show that text.
      m_logic->OnLoginButton();
      Tick(1);
      m_session.SetErrorText(row.serverText);
      m_link.loginFinished = true;
      Tick(1);
    } else {
      PressLogin();
    }
    EXPECT_EQ(m_view.result, row.result);
    EXPECT_EQ(m_view.message, row.message);
    EXPECT_EQ(m_adapter.State(), static_cast<int>(row.state));
    EXPECT_EQ(m_view.loginEnabled, row.state == PanelSessionState::Failed);
    // A session still logged in would spoil the next row's login.
    if (m_session.GetState() == PanelSessionState::LoggedIn) m_session.Logout();
  }
  EXPECT_EQ(m_updateDialogs, 0);
}

// Offers an update on two logins, declined on the first and accepted on the second. Declining lets
// the login finish, accepting ends the dialog with QuitForUpdate.
TEST_F(PanelLoginSession, AnOfferedUpdateRunsItsDialogOnceAndItsEndDecides) {
  m_link.updateAvailable = true;
  m_updateAnswers = {UpdateDialogResult::Cancel, UpdateDialogResult::Ok};
  // The dialog's timer ticks on in the update dialog's loop.
  std::vector<LoginAttemptProgress> meanwhile;
  // Calls Tick from inside the update dialog, which itself was opened from a tick. This nested
  // tick must report the attempt as running and must not open a second dialog.
  m_duringUpdateDialog = [&] {
    m_clock.AdvanceMs(CLoginDialogLogic::kTickMs);
    m_logic->Tick();
    meanwhile.push_back(m_adapter.Progress());
  };

  OpenDialog();
  PressLogin();
  EXPECT_EQ(m_updateDialogs, 1);
  // A single entry shows that the hook ran once, although PressLogin ticks three times.
  EXPECT_EQ(meanwhile, std::vector<LoginAttemptProgress>{LoginAttemptProgress::Running});
  EXPECT_EQ(m_view.result, LoginDialogResult::LoggedIn) << "declined: the login goes on";
  // Ends the first session so the second dialog starts a login of its own.
  m_session.Logout();

  OpenDialog();
  PressLogin();
  EXPECT_EQ(m_updateDialogs, 2);
  EXPECT_EQ(m_view.result, LoginDialogResult::QuitForUpdate) << "accepted: the program ends for the installer";
  EXPECT_EQ(m_adapter.Progress(), LoginAttemptProgress::QuitForUpdate);
}

}  // namespace
}  // namespace orun
