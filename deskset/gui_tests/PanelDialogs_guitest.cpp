// The statistics and selector-assignment windows under a virtual display:
// photographed, made and destroyed through the session's IPanelDialogs, the
// assignment window's lists and buttons mirroring the choices made through
// its controls' own events (its "Talk Only" and Escape are the real
// program's, driven through XTest in the deskset_edit_modes system test); and the
// assignment window of a session logged in to a scripted Crossbar (a bare
// TCP peer and a UDP peer on loopback), which answers its label requests
// while the operator goes on choosing. The statistics window's "Close" and
// Escape are the real program's, driven through XTest in the
// deskset_statistics system test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cstring>
#include <mutex>

#include "client/CPanelLink.h"
#include "client/CServerConnectionHandler.h"
#include "client/CServerConnectionLoginSubHandler.h"
#include "client/IPanelWindow.h"
#include "client/tests/ScriptedServerMessages.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "deskset/tests/SelectorAssignmentFixture.h"
#include "deskset/wx/CSelectorAssignmentDlg.h"
#include "client/wx/CStatisticsDlg.h"
#include "deskset/wx/CWxPanelDialogs.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/ValueBytes.h"
#include "tests/support/WxScreenshot.h"

namespace orun {
namespace {

namespace StatisticsId = StatisticsControlId;
namespace AssignmentId = SelectorAssignmentControlId;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

// Makes a press by building the event a button sends and handing it to the button's handlers
// directly. The handlers have run when this returns, and no pointer, focus or event loop takes
// part.
void Press(wxWindow& button) {
  wxCommandEvent event(wxEVT_BUTTON, button.GetId());
  event.SetEventObject(&button);
  button.ProcessWindowEvent(event);
}

// The operator picks the item with this text.
void Choose(wxChoice& box, const std::string& text) {
  // The true makes the match case-sensitive.
  const int index = box.FindString(wxString::FromUTF8(text), true);
  // A fatal assertion leaves only this helper. The calling test goes on, so a wrong text shows up
  // here first and then again in the checks that depend on the choice.
  ASSERT_NE(index, wxNOT_FOUND) << text;
  // SetSelection changes the control without sending an event, so the dialog would not hear of the
  // choice. The event is therefore built by hand below, with the index in its int as a real choice
  // has it.
  box.SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, box.GetId());
  event.SetEventObject(&box);
  event.SetInt(index);
  box.ProcessWindowEvent(event);
}

// Copies the texts in list order, so a comparison checks the order and the absence of further
// items too.
Strings Items(const wxChoice& box) {
  Strings items;
  for (unsigned i = 0; i < box.GetCount(); ++i) items.push_back(box.GetString(i).ToStdString());
  return items;
}

std::string Value(const CStatisticsDlg& dialog, int field) { return dialog.Field(field)->GetValue().ToStdString(); }

// Builds counters in fixed proportions: encoded, decoded and resampled bytes stand as 1 to 2 to 4
// in both directions, so a field showing the wrong stage gives a wrong number. With 1000 bytes
// they are 1000, 2000 and 4000. The server's loss stays 0, which keeps the send loss apart from
// the receive loss.
PanelStatistics Figures(std::uint32_t bytes, std::uint32_t received, std::uint32_t lost) {
  PanelStatistics figures;
  figures.receiveBytesBeforeDecoding = bytes;
  figures.receiveBytesAfterDecoding = 2 * bytes;
  figures.receiveBytesAfterResampling = 4 * bytes;
  figures.sendBytesBeforeResampling = 4 * bytes;
  figures.sendBytesAfterResampling = 2 * bytes;
  figures.sendBytesAfterEncoding = bytes;
  figures.packetsReceived = received;
  figures.packetsLost = lost;
  figures.serverPacketsReceived = received;
  figures.serverPacketsLost = 0;
  return figures;
}

class StatisticsWindow : public test::SelectorAssignmentFixture {};

TEST_F(StatisticsWindow, ShowsTheSecondsRatesAndLosses) {
  auto* dialog = new CStatisticsDlg(kStatisticsTemplateDesktop, nullptr, DesksetStatisticsLook());
  dialog->SetClientName("Alice");
  // The counters are running totals, so the first call only gives the figures that the next one is
  // compared with. The rate field is still empty after it.
  dialog->ShowFigures(Figures(1000, 100, 10));
  dialog->Show();
  EXPECT_EQ(dialog->GetTitle(), "Orun Deskset Statistics");
  EXPECT_EQ(Value(*dialog, StatisticsId::kReceiveBeforeDecoding), "");  // the first refresh
  // The differences count: 9000 - 1000 = 8000 bytes, times 8 is 64000 bits, shown as 64.000. The
  // stage before resampling has four times as much, 256.000. Of the packets, 95 more arrived and 5
  // more were lost, so the loss is 5 of 100, or 5.0.
  dialog->ShowFigures(Figures(9000, 195, 15));
  EXPECT_EQ(Value(*dialog, StatisticsId::kClientName), "Alice");
  EXPECT_EQ(Value(*dialog, StatisticsId::kReceiveBeforeDecoding), "64.000");
  EXPECT_EQ(Value(*dialog, StatisticsId::kSendBeforeResampling), "256.000");
  EXPECT_EQ(Value(*dialog, StatisticsId::kReceiveLossSecond), "5.0");
  EXPECT_EQ(Value(*dialog, StatisticsId::kSendLossLogin), "0.0");
  test::PumpFor(300);
  test::PhotographWindow(*dialog, "statistics-dialog.png");
  // A wxWidgets top-level window made with new is ended with Destroy, not delete: it is deleted
  // later, when events still waiting for it can no longer reach it.
  dialog->Destroy();
}

TEST_F(StatisticsWindow, TheSessionMakesRefreshesAndDestroysItOnceHidden) {
  CWxPanelDialogs dialogs(nullptr, tables, *session, profile, panel);
  // The session makes its windows through this object, so it has to be set before the toggle
  // below.
  session->SetDialogs(&dialogs);
  session->SetLoginNames("Alice", "");
  session->ToggleStatisticsDialog();
  CStatisticsDlg* dialog = dialogs.StatisticsWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ(Value(*dialog, StatisticsId::kClientName), "Alice");
  session->RefreshStatisticsDialog();  // no audio: every counter 0
  // Nothing received and nothing lost must read as 0.0, although the share of a total of zero has
  // no value of its own.
  EXPECT_EQ(Value(*dialog, StatisticsId::kReceiveLossLogin), "0.0");
  dialog->Hide();  // as its "Close" and Escape do
  // Hiding alone leaves the window object in place. The session's next refresh is the point after
  // which it must count the window as closed.
  session->RefreshStatisticsDialog();
  EXPECT_FALSE(session->IsStatisticsDialogOpen());
  // The window goes while events are handled, so the loop has to run before the pointer can be
  // expected to be null.
  ASSERT_TRUE(test::PumpUntil([&] { return dialogs.StatisticsWindow() == nullptr; }));
}

class StatisticsPanelWindow : public ::testing::Test {};

TEST_F(StatisticsPanelWindow, ThePanelTemplateIsMaximisedWithItsLargerFont) {
  auto* dialog = new CStatisticsDlg(kStatisticsTemplatePanel, nullptr, DesksetStatisticsLook());
  dialog->SetClientName("Panel 1");
  dialog->Show();
  // Maximising needs the window manager's answer, which arrives as events. The state is therefore
  // asked for only after the loop has run for a while.
  test::PumpFor(300);
  EXPECT_TRUE(dialog->IsMaximized());
  test::PhotographWindow(*dialog, "statistics-dialog-panel.png");
  dialog->Destroy();
}

class AssignmentWindow : public test::SelectorAssignmentFixture {};

TEST_F(AssignmentWindow, MirrorsTheChoicesInItsListsAndButtons) {
  SetSelectorCount(1);
  CWxPanelDialogs dialogs(nullptr, tables, *session, profile, panel);
  session->SetDialogs(&dialogs);
  session->ShowSelectorAssignmentDialog();
  CSelectorAssignmentDlg* dialog = dialogs.AssignmentWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Selector Assignment");
  wxChoice& system = *dialog->Choice(AssignmentId::kSystem);
  wxChoice& category = *dialog->Choice(AssignmentId::kCategory);
  wxChoice& label = *dialog->Choice(AssignmentId::kLabel);
  EXPECT_EQ(Items(system), (Strings{"Local", "annex", "Delec A", "rts B"}));
  EXPECT_EQ(system.GetSelection(), 0);
  EXPECT_EQ(category.GetStringSelection(), "Deskset");
  // No server answers in this test, so the reload that would follow an answer is called by hand
  // after a choice of system or category.
  session->ReloadSelectorAssignmentLabels();  // the answer's 2017
  EXPECT_EQ(Items(label), (Strings{"Alice", "Annex desk", "Bob (L) / Desk 2", "Bob / Desk 2"}));
  // The two buttons follow the label chosen: here talking is possible and listening is not, and
  // with "Phone L" below it is the other way round. Checking both states shows that the buttons
  // are updated and not just set once.
  EXPECT_TRUE(dialog->Button(AssignmentId::kTalkOnly)->IsEnabled());
  EXPECT_FALSE(dialog->Button(AssignmentId::kListenOnly)->IsEnabled());

  Choose(category, "SIP Client");
  session->ReloadSelectorAssignmentLabels();
  Choose(label, "Phone L");
  EXPECT_FALSE(dialog->Button(AssignmentId::kTalkOnly)->IsEnabled());
  EXPECT_TRUE(dialog->Button(AssignmentId::kListenOnly)->IsEnabled());
  test::PumpFor(300);
  test::PhotographWindow(*dialog, "selector-assignment.png");

  Choose(system, "Delec A");
  // This system offers no categories, and the list is emptied by the choice itself. The label list
  // and the buttons are checked only after the reload.
  EXPECT_EQ(category.GetCount(), 0u);
  session->ReloadSelectorAssignmentLabels();
  EXPECT_FALSE(label.IsEnabled());
  EXPECT_FALSE(dialog->Button(AssignmentId::kSplitTalkListen)->IsEnabled());

  // The panel's mode end closes it.
  session->CloseSelectorAssignmentDialog();
  EXPECT_FALSE(session->IsSelectorAssignmentDialogOpen());
  ASSERT_TRUE(test::PumpUntil([&] { return dialogs.AssignmentWindow() == nullptr; }));
}

// --- Against a scripted Crossbar -------------------------------------------------------

using CPanelHandler = CServerConnectionHandler<CServerConnectionLoginSubHandler>;
constexpr int kWaitMs = 20000;
// Given to the client in the login answer and expected back as the parameter of its assignment
// message.
constexpr int kClientIndex = 3;

using test::AsBytes;

// The main window's side of the session: the label list's reload posted to
// the user-interface thread, as the real window does.
class CPostingWindow final : public IPanelWindow {
 public:
  explicit CPostingWindow(CPanelSession& session) : m_session(session) {}
  void PostCommand(int, std::int32_t) override {}
  void PostLabelListReload() override {
    // The reload changes wx controls, which only the user-interface thread may do, so it is queued
    // and runs when that thread next handles events.
    wxTheApp->CallAfter([this] {
      m_session.ReloadSelectorAssignmentLabels();
      // Counted after the reload, so a test that sees the new count also finds the lists already
      // filled.
      std::lock_guard lock(m_mutex);
      ++m_reloads;
    });
  }
  int Reloads() const {
    std::lock_guard lock(m_mutex);
    return m_reloads;
  }

 private:
  CPanelSession& m_session;
  mutable std::mutex m_mutex;
  int m_reloads = 0;
};

// Plays the server by hand: the test's own thread is both the user interface and the scripted
// peer. A wait for the client must therefore keep the event loop running wherever the client needs
// it to go on.
class ScriptedAssignment : public ::testing::Test {
 protected:
  ScriptedAssignment() {
    CProfileSettings::SelectProfile("");
    ClientProgramIdentity identity;
    identity.applicationId = kApplicationIdDeskset;
    identity.packedVersion = CSoftwareVersion(true).GetPacked();
    m_link = std::make_unique<CPanelLink<CPanelHandler>>(identity, m_tables, m_profile,
                                                         CServerConnectionLoginSubHandler::kDesktopClientType,
                                                         m_temp.Path());
    // The scripted server sends no keep-alives.
    m_link->Handler().SetRequestedTimeout(kMaxPeerTimeoutMs);
    m_session = std::make_unique<CPanelSession>(*m_link, m_tables, m_profile, m_devices);
    m_window = std::make_unique<CPostingWindow>(*m_session);
  }
  // The order matters: the main window is taken from the session first, so that the logout finds
  // none to post to. The session goes before the link it was built on, which is a member and is
  // destroyed after this body.
  ~ScriptedAssignment() override {
    m_session->ClearMainWindow();
    m_session->Logout();
    m_session.reset();
    CLink::ShutdownLinks();
  }

  void SendToClient(MessageId id, std::uint16_t parameter, const Bytes& payload = {}) {
    ASSERT_TRUE(m_server.Send(test::Frame(Id(id), parameter, payload)));
  }
  test::ScriptedMessage Next() {
    test::ScriptedMessage message;
    // The user-interface thread keeps running while the peer waits.
    EXPECT_TRUE(test::PumpUntil([&] {
      // Each pass waits only briefly for a message and then lets the loop run. The id 0xFFFF
      // stands for none yet. If the time runs out, the expectation fails and the caller gets that
      // id, which its own check then reports as well.
      message = test::NextClientMessage(m_server, m_pending, 10);
      return message.id != 0xFFFF;
    }));
    return message;
  }
  // The names differ from the structure's: category goes to systemType, kind to labelCategory,
  // clientType to labelType and number to labelIndex. The id is sent twice, in the structure and
  // as the message's parameter.
  void SendLabel(int id, int category, int systemIndex, int kind, int clientType, int number, const char* name) {
    tagLabelInfo info{};
    info.labelId = static_cast<std::int16_t>(id);
    info.systemType = static_cast<std::uint8_t>(category);
    info.systemIndex = static_cast<std::uint8_t>(systemIndex);
    info.labelCategory = static_cast<std::uint8_t>(kind);
    info.labelType = static_cast<std::uint8_t>(clientType);
    info.labelIndex = static_cast<std::int16_t>(number);
    Utf8ToField(name, info.selectorName, 21);
    SendToClient(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE, static_cast<std::uint16_t>(id), AsBytes(info));
  }

  // Handshake, login with a system list holding a Delec system, the path test.
  void LogIn() {
    // Listening comes first, since the port it returns has to be in the profile before the session
    // connects.
    const std::uint16_t port = m_server.Listen();
    ASSERT_NE(port, 0);
    (void)m_profile.SetServerIPAddress("127.0.0.1");
    (void)m_profile.SetDataIpPort(port);
    (void)m_profile.SetClientIPAddress("127.0.0.1");
    // Returns before the server has answered anything, as the answers are sent further down on
    // this same thread. From here on ContinueLogin moves the login forward, so it is called again
    // and again in the waits.
    LoginProgress progress = m_session->Login("alice", "secret");
    ASSERT_TRUE(m_server.AcceptOne(kWaitMs));
    ASSERT_EQ(Next().id, Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST));
    CompatibilityResponsePayload answer{};
    answer.applicationId = kApplicationIdCrossbar;
    answer.packedVersion = CSoftwareVersion(true).GetPacked();
    answer.compatible = 1;
    ASSERT_TRUE(m_server.Send(test::Frame(2, 0, AsBytes(answer))));
    ASSERT_TRUE(test::PumpUntil([&] {
      progress = m_session->ContinueLogin();
      return progress == LoginProgress::WaitingForLoginResult;
    }));
    ASSERT_EQ(Next().id, Id(MessageId::CLIENT_LOGIN_REQUEST));

    LoginAcceptedPayload accepted{};
    accepted.serverPackedVersion = CSoftwareVersion(true).GetPacked();
    accepted.clientIndex = kClientIndex;
    SendToClient(MessageId::CLIENT_LOGIN_ACCEPTED, 0, AsBytes(accepted));
    tagSystemOptions options{};
    // Directs the client's audio to the test's UDP peer. Without it the path test below would not
    // arrive there.
    options.primaryServerAudioPort = m_audio.Port();
    SendToClient(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, AsBytes(options));
    std::vector<tagSystemListItem> systems(3);
    const struct {
      int category, index;
      const char* name;
    } rows[] = {{0, 0, "Main"}, {1, 31, "Internal"}, {2, 0, "Delec Studio"}};
    // Of these three rows the assignment window later lists only "Delec Studio" by its name, next
    // to its own "Local". "Main" and "Internal" must not appear.
    for (std::size_t i = 0; i < systems.size(); ++i) {
      systems[i].category = static_cast<std::uint8_t>(rows[i].category);
      systems[i].index = static_cast<std::uint8_t>(rows[i].index);
      Utf8ToField(rows[i].name, systems[i].name, 21);
    }
    // The items follow one another without a header, and their number, 3, travels as the message's
    // parameter.
    Bytes list(systems.size() * sizeof(tagSystemListItem));
    std::memcpy(list.data(), systems.data(), list.size());
    SendToClient(MessageId::CONFIGURATION_DATA_SYSTEM_LIST, static_cast<std::uint16_t>(systems.size()), list);
    SendToClient(MessageId::CLIENT_LOGIN_COMPLETE, 0);
    const Bytes pathTest = m_audio.Receive(kWaitMs);
    ASSERT_EQ(pathTest.size(), 2u);
    // The login ends only after this reply, which has to go to the port the session's audio socket
    // is bound to.
    m_audio.SendTo(m_session->AudioSocket().GetLocalPort(), {0});
    ASSERT_TRUE(test::PumpUntil([&] {
      progress = m_session->ContinueLogin();
      // Failed ends the wait too, so a refused login is reported at once by the assertion below
      // and not after the full waiting time.
      return progress == LoginProgress::LoggedIn || progress == LoginProgress::Failed;
    }));
    ASSERT_EQ(progress, LoginProgress::LoggedIn);
  }
  // The next filtered label request's payload.
  Bytes NextFilter() {
    // Takes one message off the stream. Each request must be read once and in order, or the next
    // call to Next returns the old one.
    const test::ScriptedMessage message = Next();
    EXPECT_EQ(message.id, Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST));
    return message.payload;
  }
  void WaitForReload(int reloads) {
    // The count runs from the start of the test and is not reset, so callers pass the total so
    // far: 1, 2, then 3.
    ASSERT_TRUE(test::PumpUntil([&] { return m_window->Reloads() >= reloads; }));
  }

  test::CTempFolder m_temp;
  CProfileSettings m_profile;
  CClientConfigurationData m_tables;
  test::CFakeAudioDevices m_devices;
  test::CRawTcpPeer m_server;
  test::CUdpTestPeer m_audio;
  // The link is declared before the session and the session before the window that refers to it,
  // so each is built after what it uses.
  std::unique_ptr<CPanelLink<CPanelHandler>> m_link;
  std::unique_ptr<CPanelSession> m_session;
  std::unique_ptr<CPostingWindow> m_window;
  test::CRecordingAssignmentPanel m_panel;
  Bytes m_pending;
};

TEST_F(ScriptedAssignment, ADelecSystemIsAskedForWithKind255AndTheLabelsFollowEach2017) {
  // A fatal failure inside LogIn returns only from LogIn. This wrapper ends the test as well, so
  // it does not go on without a login.
  ASSERT_NO_FATAL_FAILURE(LogIn());
  m_session->SetMainWindow(m_window.get());
  CWxPanelDialogs dialogs(nullptr, m_tables, *m_session, m_profile, m_panel);
  m_session->SetDialogs(&dialogs);
  m_session->ShowSelectorAssignmentDialog();
  CSelectorAssignmentDlg* dialog = dialogs.AssignmentWindow();
  ASSERT_NE(dialog, nullptr);
  wxChoice& system = *dialog->Choice(AssignmentId::kSystem);
  wxChoice& label = *dialog->Choice(AssignmentId::kLabel);
  EXPECT_EQ(Items(system), (Strings{"Local", "Delec Studio"}));
  EXPECT_EQ(NextFilter(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));

  // Crossbar answers with the local panels.
  SendLabel(10000, 0, 0, 0, 10, 0, "Alice");
  SendLabel(10001, 0, 0, 0, 11, 1, "Bob");
  SendToClient(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE, 0);
  WaitForReload(1);
  EXPECT_EQ(Items(label), (Strings{"Alice", "Bob"}));

  // The operator chooses the Delec system; the old labels stay meanwhile
  // and the operator goes on picking among them.
  Choose(system, "Delec Studio");
  // The first two bytes are the chosen system's category and index, 2 and 0, as sent in the system
  // list. The third is the kind, 255 here and 0 for the local panels.
  EXPECT_EQ(NextFilter(), (Bytes{2, 0, 255, 0, 0, 0, 0, 0}));
  // Chosen before the answer is sent: the request alone must neither empty the label list nor
  // block it.
  Choose(label, "Bob");
  EXPECT_EQ(label.GetStringSelection(), "Bob");
  SendLabel(10002, 2, 0, 0, 0, 0, "Delec Ch 1");
  SendToClient(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE, 0);
  WaitForReload(2);
  // The answer did bring a label for this system, yet the list stays empty and disabled, and the
  // buttons with it.
  EXPECT_EQ(label.GetCount(), 0u);
  EXPECT_FALSE(label.IsEnabled());
  EXPECT_FALSE(dialog->Button(AssignmentId::kTalkOnly)->IsEnabled());
  test::PumpFor(200);
  test::PhotographWindow(*dialog, "selector-assignment-delec.png");

  // Back to the local panels: a new one has come meanwhile, and is assigned.
  Choose(system, "Local");
  EXPECT_EQ(NextFilter(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
  SendLabel(10003, 0, 0, 0, 12, 2, "Carol");
  SendToClient(MessageId::CONFIGURATION_DATA_LABEL_LIST_COMPLETE, 0);
  WaitForReload(3);
  // Only Carol was sent this time. Alice and Bob come from the first answer, so labels received
  // earlier are kept and the new one is added.
  EXPECT_EQ(Items(label), (Strings{"Alice", "Bob", "Carol"}));
  Choose(label, "Carol");
  Press(*dialog->Button(AssignmentId::kTalkOnly));
  const test::ScriptedMessage assignments = Next();
  ASSERT_EQ(assignments.id, Id(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS));
  EXPECT_EQ(assignments.parameter, kClientIndex);
  // A head of 28 bytes and one entry of 10. The entry starts at offset 28 with the label id, low
  // byte first, so 10003 arrives as 13 27 in hexadecimal; its third byte holds the mode.
  ASSERT_EQ(assignments.payload.size(), 28u + 10u);
  EXPECT_EQ(GetLe16(assignments.payload.data() + 28), 10003);
  EXPECT_EQ(assignments.payload[28 + 2], 1);  // talk only
  // Compares the whole record of calls on the panel, so their order counts and an additional call
  // would fail the test.
  EXPECT_EQ(m_panel.steps, (Strings{"passive 25", "deactivate", "post 33002 0", "release 25"}));

  m_session->CloseSelectorAssignmentDialog();
  EXPECT_EQ(m_profile.GetWindowPosition("ClientSelectorAssignment").right, 0);
}

}  // namespace
}  // namespace orun

