/*
 * Drives the login dialog's logic without a window, on fakes for the session, view, domain login,
 * configuration dialog and power control, with a clock that moves only when told. A test sets the
 * profile, calls Open, presses buttons through the On... methods and then runs the 100 ms tick.
 * The login button merely asks the session for a reconnect; it is the tick that starts a login or,
 * in domain mode, a validation. Results are read from the fakes' recorded calls and from the
 * view's fields.
 */
#include "deskset/CLoginDialogLogic.h"

#include <gtest/gtest.h>

#include "deskset/tests/FakeLoginDialogParts.h"
#include "deskset/PanelModel.h"
#include "platform/Clock.h"
#include "tests/support/FakePowerControl.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

class LoginDialogLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is shared by the whole process, so it must be in place before the logic is opened,
    // and TearDown must remove it before m_clock is destroyed.
    SetProcessClock(&m_clock);
    CProfileSettings::SelectProfile("");
    m_profile.SetServerIPAddress("127.0.0.1");
    m_profile.SetLoginCredentials("alice", "pw");
  }
  void TearDown() override {
    SetProcessClock(nullptr);
    // Undoes the panel model that the last test sets, which would otherwise carry over into later
    // tests.
    SetPanelModel(kDesktopClientType);
  }

  CLoginDialogLogic& Open(bool firstStart = false, bool fixedCredentials = false) {
    m_logic.emplace(m_view, LoginDialogServices{m_session, m_profile, m_configuration, m_domain, m_power},
                    fixedCredentials);
    // Kept in a member because Open clears the flag it is given, and a test looks at it
    // afterwards.
    m_firstStart = firstStart;
    m_logic->Open(m_firstStart);
    return *m_logic;
  }
  // Runs the 100 ms timer for ms; returns the clock times at which logins started.
  std::vector<std::uint64_t> RunFor(std::uint64_t ms, std::uint64_t since) {
    std::vector<std::uint64_t> times;
    // Time moves before each tick, so a login in the first tick is noted at 100 ms, not 0. A span
    // that isn't a multiple of the tick is rounded up: 250 ms gives three ticks.
    for (std::uint64_t t = 0; t < ms; t += CLoginDialogLogic::kTickMs) {
      m_clock.AdvanceMs(CLoginDialogLogic::kTickMs);
      const std::size_t before = m_session.logins.size();
      m_logic->Tick();
      if (m_session.logins.size() != before) times.push_back(m_clock.NowMs() - since);
    }
    return times;
  }

  test::CTempFolder m_temp;
  CManualClock m_clock{10000};
  CProfileSettings m_profile;
  test::CFakeLoginSession m_session;
  test::CFakeLoginView m_view;
  test::CFakeConfigurationDialog m_configuration;
  test::CFakeDomainLogin m_domain;
  test::CFakePowerControl m_power;
  std::optional<CLoginDialogLogic> m_logic;
  bool m_firstStart = false;
};

TEST_F(LoginDialogLogic, AutomaticAttemptsComeAfterFiveTenAndFifteenSecondsThenEveryThirty) {
  m_profile.SetAutomaticLogin(true);
  const std::uint64_t opened = m_clock.NowMs();
  Open();
  EXPECT_TRUE(m_session.logins.empty()) << "not the first dialog: no login at once";
  EXPECT_EQ(m_view.name, "alice");
  EXPECT_TRUE(m_view.automaticChecked);
  // The tick at exactly 5000 ms starts nothing; the next one, at 5100, does. Two more attempts
  // follow 5000 ms apart, then the gap grows to 30000. A sixth would come at 105100, after the end
  // of this run.
  EXPECT_EQ(RunFor(100000, opened), (std::vector<std::uint64_t>{5100, 10100, 15100, 45100, 75100}));
  EXPECT_EQ(m_logic->RetryCount(), 5);
  EXPECT_EQ(m_view.message, "Unable to connect to Crossbar!");
  EXPECT_TRUE(m_view.loginEnabled);
}

TEST_F(LoginDialogLogic, OnlyTheFirstDialogLogsInAtOnce) {
  m_profile.SetAutomaticLogin(true);
  Open(true);
  // Opening uses up the flag, so a later dialog that is given the same flag does not log in at
  // once.
  EXPECT_FALSE(m_firstStart);
  EXPECT_EQ(m_session.logins, (std::vector<std::string>{"alice/pw"}));
  m_profile.SetAutomaticLogin(false);
  m_session.logins.clear();
  Open(true);
  EXPECT_TRUE(m_session.logins.empty());
  // A minute is well past the 5 s after which an automatic attempt would have come.
  EXPECT_TRUE(RunFor(60000, 0).empty()) << "no automatic login, no attempts";
}

TEST_F(LoginDialogLogic, ADueReconnectLogsInAtTheNextTickWithOrWithoutAutomaticLogin) {
  m_session.due = true;  // a lost link leaves the session waiting to reconnect
  // Leaves the login unfinished, so that the dialog can be seen in its waiting state.
  m_session.nextProgress = LoginAttemptProgress::Running;
  Open();
  EXPECT_TRUE(m_session.logins.empty());
  RunFor(100, 0);
  EXPECT_EQ(m_session.logins.size(), 1u);
  EXPECT_FALSE(m_view.loginEnabled);
  EXPECT_EQ(m_view.message, kAttemptingToConnectText);
  // The logic polls the session, so the change reaches the view only with the next tick.
  m_session.progress = LoginAttemptProgress::LoggedIn;
  RunFor(100, 0);
  EXPECT_EQ(m_view.result, LoginDialogResult::LoggedIn);
}

TEST_F(LoginDialogLogic, TheLoginButtonRequestsAReconnectAndTheTickLogsIn) {
  Open();
  m_view.name = "bob";
  m_view.password = "secret";
  m_logic->OnLoginButton();
  EXPECT_TRUE(m_session.logins.empty());
  RunFor(100, 0);
  // The login uses what was typed, not the name and password stored in the profile.
  EXPECT_EQ(m_session.logins, (std::vector<std::string>{"bob/secret"}));
  m_session.nextProgress = LoginAttemptProgress::QuitForUpdate;
  m_logic->OnLoginButton();
  RunFor(100, 0);
  EXPECT_EQ(m_view.result, LoginDialogResult::QuitForUpdate);
}

TEST_F(LoginDialogLogic, AnEmptyNameIsRefusedAndFocused) {
  Open();
  m_view.name = "";
  m_logic->OnLoginButton();
  RunFor(100, 0);
  EXPECT_TRUE(m_session.logins.empty());
  EXPECT_EQ(m_view.message, kLoginNameRequiredText);
  EXPECT_EQ(m_view.nameFocused, 1);
}

TEST_F(LoginDialogLogic, EditTextsAreCutToTwentyCharacters) {
  Open();
  m_view.name = std::string(30, 'n');
  m_view.password = std::string(30, 'p');
  m_logic->OnLoginButton();
  RunFor(100, 0);
  EXPECT_EQ(m_session.logins, (std::vector<std::string>{std::string(20, 'n') + "/" + std::string(20, 'p')}));
}

TEST_F(LoginDialogLogic, DomainModeLocksAndIgnoresTheEdits) {
  m_profile.SetUseDomainAuthentication(true);
  Open();
  EXPECT_FALSE(m_view.editsEnabled);
  m_view.name = "typed";
  m_logic->OnLoginButton();
  // Two ticks with the validation still open; the second must not start another.
  RunFor(200, 0);
  EXPECT_EQ(m_domain.starts, 1) << "one validation at a time";
  EXPECT_TRUE(m_session.logins.empty());
  m_domain.Finish({true, "carol"});
  // The login starts from the callback itself, with no tick between. The validated name is sent as
  // the password too, and the typed name is ignored.
  EXPECT_EQ(m_session.logins, (std::vector<std::string>{"carol/carol"}));

  m_logic->OnLoginButton();
  RunFor(100, 0);
  m_domain.Finish({false, {}});
  EXPECT_EQ(m_view.message, kDomainLoginFailedText);
  // The failure is also put into the session's state and error text, not only shown in the dialog.
  EXPECT_EQ(m_session.State(), kSessionFailed);
  EXPECT_EQ(m_session.ErrorText(), kDomainLoginFailedText);
  EXPECT_EQ(m_session.logins.size(), 1u);
}

TEST_F(LoginDialogLogic, CommandLineCredentialsLockTheEditsEvenAfterConfiguration) {
  Open(false, true);
  EXPECT_FALSE(m_view.editsEnabled);
  // Closing the configuration sets the edit lock anew. Domain mode is off here, so the fixed
  // credentials alone keep it closed.
  m_logic->OnConfigureButton();
  EXPECT_FALSE(m_view.editsEnabled);
}

TEST_F(LoginDialogLogic, ConfigureSuspendsReconnectsAndUnlocksTheEditsByDomainMode) {
  m_profile.SetUseDomainAuthentication(true);
  Open();
  EXPECT_FALSE(m_view.editsEnabled);
  // Runs while the configuration dialog is open: it turns domain mode off, presses Login and lets
  // a tick pass.
  m_configuration.onRun = [&] {
    m_profile.SetUseDomainAuthentication(false);
    m_logic->OnLoginButton();
    m_logic->Tick();  // a tick while the dialog runs starts nothing
  };
  // Drops what opening the dialog recorded, so the list below holds the configuration's calls
  // only.
  m_session.calls.clear();
  m_logic->OnConfigureButton();
  // The request made inside the dialog is passed on, but it falls between suspend and resume, so
  // no login has started.
  EXPECT_EQ(m_session.calls, (std::vector<std::string>{"suspend", "request", "resume"}));
  EXPECT_EQ(m_domain.starts, 0);
  EXPECT_TRUE(m_session.logins.empty());
  EXPECT_TRUE(m_view.editsEnabled);
}

TEST_F(LoginDialogLogic, WithoutAServerTheConfigurationRunsOnceAndNothingIsAttempted) {
  m_profile.SetServerIPAddress("");
  m_profile.SetAutomaticLogin(true);
  Open(true);
  EXPECT_EQ(m_configuration.runs, 2) << "at the opening, then again for the attempt";
  EXPECT_TRUE(m_session.logins.empty());
  // The configuration now supplies an address, so the next attempt can go on to log in.
  m_configuration.onRun = [&] { m_profile.SetServerIPAddress("10.0.0.5"); };
  m_logic->OnLoginButton();
  RunFor(100, 0);
  EXPECT_EQ(m_session.logins.size(), 1u);
}

TEST_F(LoginDialogLogic, AutomaticLoginCheckIsStoredAndRequestsAReconnect) {
  Open();
  m_logic->OnAutomaticLoginClicked(true);
  EXPECT_TRUE(m_profile.GetAutomaticLogin());
  EXPECT_TRUE(m_session.due);
  // Cleared by hand so that a request made by the untick below would show.
  m_session.due = false;
  m_logic->OnAutomaticLoginClicked(false);
  EXPECT_FALSE(m_profile.GetAutomaticLogin());
  EXPECT_FALSE(m_session.due);
}

TEST_F(LoginDialogLogic, EndingTheDesktopSessionIsRefusedOnAPanelWithTheShutDownQuestion) {
  m_profile.SetMaximizeWindow(true);
  m_profile.SetAlwaysOnTop(true);
  Open();
  EXPECT_TRUE(m_view.topmost);
  EXPECT_FALSE(m_logic->MayMove(true));
  EXPECT_TRUE(m_logic->MayMove(false));
  EXPECT_TRUE(m_logic->OnQueryEndSession());
  SetPanelModel(13);
  // The refusal only posts a request and asks nothing yet. The test delivers that request itself
  // by calling OnShutDownRequest.
  EXPECT_FALSE(m_logic->OnQueryEndSession());
  EXPECT_EQ(m_view.shutDownPosts, 1);
  m_logic->OnShutDownRequest();
  EXPECT_TRUE(m_power.calls.empty()) << "No powers nothing off";
  m_view.answerYes = true;
  m_logic->OnShutDownRequest();
  // Each request asks again; the earlier No is not remembered.
  EXPECT_EQ(m_view.questions, 2);
  EXPECT_EQ(m_power.calls, (std::vector<std::string>{"power-off"}));
}

}  // namespace
}  // namespace orun
