// The panel session's logic over a fake link, the device layer's fakes and a
// manual clock: the login's progress, the reconnect schedule, the choice of
// addresses and servers, audio start and restart, and the notifications.
#include "client/CPanelSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "common/net/AudioDatagram.h"
#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/CServerConnectionLoginSubHandler.h"
#include "client/IPanelWindow.h"
#include "client/ServerConnectStep.h"
#include "client/tests/FakePanelLink.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/IpAddressText.h"
#include "common/net/NetworkCards.h"
#include "common/records/ClientRecords.h"
#include "platform/Clock.h"
#include "tests/support/FakeAudioDevices.h"
#include "tests/support/Loopback.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CFakePanelLink;

// Two ports let the fake link refuse one server and accept the other, and let a test tell from an
// attempt which server was asked.
constexpr std::uint16_t kPrimaryPort = 41000;
constexpr std::uint16_t kSecondaryPort = 41001;

// The address source is a plain function without a context, so its answer sits in a global. A
// change takes effect only after QueryNetworkCardIpAddresses has asked again.
std::vector<InterfaceAddress> g_cards;
bool FakeCards(std::vector<InterfaceAddress>* addresses, int*) {
  *addresses = g_cards;
  return true;
}

// Keeps the commands in the order they were posted, so a test can compare the whole sequence and
// notice an extra one.
class CRecordingWindow final : public IPanelWindow {
 public:
  void PostCommand(int id, std::int32_t value) override { commands.emplace_back(id, value); }
  void PostLabelListReload() override { ++reloads; }
  std::vector<std::pair<int, std::int32_t>> commands;
  int reloads = 0;
};

// Dialogs that record what the session does with them; the assignment
// dialog's loading can let a close through, as a window's event loop may.
struct DialogLog {
  int statisticsMade = 0;
  int refreshes = 0;
  // What a statistics dialog answers when asked whether it is visible; setting it to false plays
  // the operator hiding the window.
  bool statisticsShown = true;
  std::string label;
  int assignmentsMade = 0;
  int opens = 0;
  int loads = 0;
  int emptied = 0;
  // Runs inside Open and LoadLabelList, while the session is still in the middle of the call;
  // empty means nothing happens.
  std::function<void()> duringLoad;
};

// Writes to a log it does not own, so the counts can still be read after the session has destroyed
// the dialog.
class CFakeStatistics final : public IStatisticsDialog {
 public:
  explicit CFakeStatistics(DialogLog& log) : m_log(log) {}
  void SetClientName(const std::string& text) override { m_log.label = text; }
  void Show() override {}
  bool IsShown() const override { return m_log.statisticsShown; }
  void Refresh(const PanelStatistics&) override { ++m_log.refreshes; }

 private:
  DialogLog& m_log;
};

class CFakeAssignment final : public ISelectorAssignmentDialog {
 public:
  explicit CFakeAssignment(DialogLog& log) : m_log(log) {}
  void Show() override {}
  void Open() override {
    ++m_log.opens;
    if (m_log.duringLoad) m_log.duringLoad();
  }
  void LoadLabelList() override {
    ++m_log.loads;
    if (m_log.duringLoad) m_log.duringLoad();
  }
  void EmptyLists() override { ++m_log.emptied; }
  // A fixed rectangle that a test can look for in the profile after the dialog has closed.
  WindowRect GetPosition() const override { return {10, 20, 300, 400}; }

 private:
  DialogLog& m_log;
};

class CFakeDialogs final : public IPanelDialogs {
 public:
  std::unique_ptr<IStatisticsDialog> MakeStatisticsDialog() override {
    ++log.statisticsMade;
    return std::make_unique<CFakeStatistics>(log);
  }
  std::unique_ptr<ISelectorAssignmentDialog> MakeSelectorAssignmentDialog() override {
    ++log.assignmentsMade;
    return std::make_unique<CFakeAssignment>(log);
  }
  // Shared by the dialogs made here, so its counts run on across several of them.
  DialogLog log;
};

class PanelSession : public ::testing::Test {
 protected:
  PanelSession() {
    CProfileSettings::SelectProfile("");
    SetProcessClock(&m_clock);
    g_cards = {{Ipv4HostFromText("10.1.2.3"), false}, {Ipv4HostFromText("127.0.0.1"), true}};
    SetInterfaceAddressSource(&FakeCards);
    QueryNetworkCardIpAddresses();
    (void)m_profile.SetServerIPAddress("10.9.9.9");
    (void)m_profile.SetDataIpPort(kPrimaryPort);
    (void)m_profile.SetClientIPAddress("10.1.2.3");
    m_session = std::make_unique<CPanelSession>(m_link, m_tables, m_profile, m_devices);
  }
  // The session goes first, while the clock, link, tables and devices it uses still exist. The
  // cards are then queried once more without the fake source, so the invented addresses do not
  // stay behind for the next test in the process.
  ~PanelSession() override {
    m_session.reset();
    SetInterfaceAddressSource(nullptr);
    QueryNetworkCardIpAddresses();
    SetProcessClock(nullptr);
  }

  // A login that ends as the fake link says, moved on to its end.
  LoginProgress LogIn() {
    // Login is called once and ContinueLogin at most three times. The bound matters when the fake
    // link withholds an answer: the helper then returns the step it is stuck at instead of looping
    // for ever.
    LoginProgress progress = m_session->Login("alice", "secret");
    for (int i = 0; i < 3 && progress != LoginProgress::LoggedIn && progress != LoginProgress::Failed &&
                    progress != LoginProgress::UpdateOffered && progress != LoginProgress::Quit;
         ++i)
      progress = m_session->ContinueLogin();
    return progress;
  }
  // Logged in as client 0 with PCM at 16 kHz and the devices a panel has.
  void LogInWithAudio() {
    ASSERT_EQ(LogIn(), LoginProgress::LoggedIn);
    tagAudioSettings settings{};
    settings.codec = 0;
    settings.encodeSampleRateHz = 16000;
    settings.framesPerPacket = 1;
    settings.packetResequencerDepth = 2;
    settings.jitterBufferSizeMs = 60;
    // Stored under record 0, which must match the client index set next: the session's audio runs
    // on the settings of its own client.
    ASSERT_TRUE(m_tables.SetAudioSettings(0, &settings, sizeof settings));
    m_session->SetClientIndex(0);
    // The path test's socket, which the filters send and receive on.
    ASSERT_EQ(m_session->AudioSocket().OpenUdp(test::kLoopbackHost, 0, test::kLoopbackHost, 9), 0);
    AddDevices({"Headset Microphone", "Speakerphone Microphone"});
  }
  // Replaces the microphones present but leaves the same two names in the profile, so a configured
  // microphone can be absent. Index 1 is the headset and index 2 the speakerphone, for inputs and
  // outputs alike.
  void AddDevices(const std::vector<std::string>& microphones) {
    m_devices.capture.clear();
    for (const std::string& name : microphones) m_devices.capture.push_back({"in." + name, name, true});
    m_devices.render = {{"out.headset", "Headset", true}, {"out.speaker", "Speaker", true}};
    for (const AudioDeviceInfo& device : m_devices.capture) (void)m_devices.Endpoint(device.name);
    (void)m_devices.Endpoint("out.headset");
    (void)m_devices.Endpoint("out.speaker");
    (void)m_profile.SetAudioInputDevice(1, "Headset Microphone");
    (void)m_profile.SetAudioInputDevice(2, "Speakerphone Microphone");
    (void)m_profile.SetAudioOutputDevice(1, "Headset");
    (void)m_profile.SetAudioOutputDevice(2, "Speaker");
  }

  CManualClock m_clock{100000};
  test::CTempFolder m_temp;
  CProfileSettings m_profile;
  CClientConfigurationData m_tables;
  test::CFakeAudioDevices m_devices;
  CFakePanelLink m_link;
  // Held by pointer so that the constructor can build it after the process-wide fakes are in place
  // and the destructor can drop it before they are removed.
  std::unique_ptr<CPanelSession> m_session;
};

TEST_F(PanelSession, ALoginMovesOnThroughTheHandshakeAndTheLoginResultWithoutWaiting) {
  // Both answers are held back. Each call has to return at once with the step it waits for, and it
  // moves on only when the test releases the matching flag.
  m_link.checkDone = false;
  m_link.loginFinished = false;
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Initial);
  EXPECT_EQ(m_session->Login("alice", "secret"), LoginProgress::WaitingForUpdateCheck);
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Connecting);
  // Asking again without news changes nothing, so a caller may poll as often as it likes.
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::WaitingForUpdateCheck);
  m_link.checkDone = true;
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::WaitingForLoginResult);
  m_link.loginFinished = true;
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::LoggedIn);
  EXPECT_EQ(m_session->GetState(), PanelSessionState::LoggedIn);
  EXPECT_EQ(m_session->GetErrorText(), "");
  EXPECT_EQ(m_link.name, "alice");
  // Three more calls followed Login, yet only one connection was made: ContinueLogin goes on with
  // the link it has.
  ASSERT_EQ(m_link.attempts.size(), 1u);
  EXPECT_EQ(m_link.attempts[0].server, Ipv4HostFromText("10.9.9.9"));
  EXPECT_EQ(m_link.attempts[0].port, kPrimaryPort);
  EXPECT_EQ(m_link.attempts[0].local, Ipv4HostFromText("10.1.2.3"));
  EXPECT_EQ(m_link.attempts[0].timeoutMs, 2000);
  EXPECT_TRUE(m_session->IsConnectedToPrimary());
}

TEST_F(PanelSession, ALoginEndsFailedWhenIncompatibleOrRejected) {
  m_link.compatible = false;
  EXPECT_EQ(LogIn(), LoginProgress::Failed);
  // An incompatible version is final: the session does not go to ReconnectPending as it does after
  // a lost link.
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Failed);
  EXPECT_EQ(m_session->GetErrorText(), "Software version is not compatible with Server!");

  m_link.compatible = true;
  m_link.loginSucceeded = false;
  m_session->SetErrorText("Login rejected!");  // as the login part writes it
  EXPECT_EQ(LogIn(), LoginProgress::Failed);
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Failed);
  // A rejected login leaves no client index behind and drops the link, although the connection
  // itself had worked.
  EXPECT_EQ(m_session->GetClientIndex(), -1);
  EXPECT_FALSE(m_link.connected);
}

TEST_F(PanelSession, AnOfferedUpdateWaitsForTheDialogAndItsOkEndsTheProgram) {
  m_link.updateAvailable = true;
  EXPECT_EQ(LogIn(), LoginProgress::UpdateOffered);
  // The offer stands until UpdateDialogEnded is called; polling neither declines it nor goes past
  // it.
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::UpdateOffered);
  // Comparing addresses shows that the session hands out the link's own download object and not a
  // second one.
  EXPECT_EQ(&m_session->UpdateDownload(), &m_link.download);
  EXPECT_EQ(m_session->UpdateDialogEnded(UpdateDialogResult::Ok), LoginProgress::Quit);

  // Declined or cancelled: the login goes on.
  EXPECT_EQ(LogIn(), LoginProgress::UpdateOffered);
  EXPECT_EQ(m_session->UpdateDialogEnded(UpdateDialogResult::Cancel), LoginProgress::LoggedIn);
}

TEST_F(PanelSession, ALostLinkGivesThreeTriesAtOnceAfterFiveSecondsAndAtOnceThenFails) {
  ASSERT_EQ(LogIn(), LoginProgress::LoggedIn);
  m_session->CheckConnection();  // link still up: nothing
  EXPECT_EQ(m_session->GetState(), PanelSessionState::LoggedIn);
  // The fake link goes down and refuses every new connection. The session learns of the loss only
  // when CheckConnection asks.
  m_link.connected = false;
  m_link.refuseAll = true;
  m_session->CheckConnection();
  EXPECT_EQ(m_session->GetState(), PanelSessionState::ReconnectPending);
  // Counts the tries that remain after the one due now, so 2 here means three in all.
  EXPECT_EQ(m_session->GetRetriesLeft(), 2);

  EXPECT_TRUE(m_session->IsReconnectDue());  // try 1 at once
  EXPECT_EQ(LogIn(), LoginProgress::Failed);
  EXPECT_EQ(m_session->GetState(), PanelSessionState::ReconnectPending);
  EXPECT_EQ(m_session->GetErrorText(), "Unable to connect to Crossbar!");
  // The wait runs from the failure of the first try. After 4999 ms one is left, and the try is due
  // at exactly 5000.
  EXPECT_EQ(m_session->MsUntilReconnectDue(), 5000);
  m_clock.AdvanceMs(4999);
  EXPECT_FALSE(m_session->IsReconnectDue());
  EXPECT_EQ(m_session->MsUntilReconnectDue(), 1);
  // Suspending hides a due try but does not stop its time. The last millisecond passes while
  // suspended, and on release the try is due at once instead of waiting another 5000 ms.
  m_session->SetReconnectSuspended(true);
  m_clock.AdvanceMs(1);
  EXPECT_FALSE(m_session->IsReconnectDue());  // the configuration dialog is open
  EXPECT_EQ(m_session->MsUntilReconnectDue(), -1);
  m_session->SetReconnectSuspended(false);
  EXPECT_EQ(m_session->MsUntilReconnectDue(), 0);
  EXPECT_TRUE(m_session->IsReconnectDue());  // try 2, 5,000 ms after the first failure

  // The second try reaches a server that closes the link before answering.
  m_link.refuseAll = false;
  m_link.checkDone = false;
  EXPECT_EQ(m_session->Login("alice", "secret"), LoginProgress::WaitingForUpdateCheck);
  // The server took the connection and dropped it before the handshake was done. That uses up a
  // try just like a refused connection: no retries are left and the third try is due.
  m_link.connected = false;
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::Failed);
  EXPECT_EQ(m_session->GetState(), PanelSessionState::ReconnectPending);
  EXPECT_EQ(m_session->GetRetriesLeft(), 0);
  EXPECT_TRUE(m_session->IsReconnectDue());  // try 3 at once

  // The last try. It brings the connection attempts to four, one for the first login and three for
  // the reconnects, and its failure ends the schedule.
  m_link.refuseAll = true;
  EXPECT_EQ(LogIn(), LoginProgress::Failed);
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Failed);
  // Far beyond the 5000 ms wait, to show that no timer is still running in the failed state.
  m_clock.AdvanceMs(60000);
  EXPECT_FALSE(m_session->IsReconnectDue());  // never in state 5
  m_session->SetFailed("Domain login failed!");
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Failed);
  EXPECT_EQ(m_session->GetErrorText(), "Domain login failed!");
  EXPECT_EQ(m_session->MsUntilReconnectDue(), -1);
  // Each try asked the primary; there is no secondary.
  EXPECT_EQ(m_link.attempts.size(), 4u);
}

TEST_F(PanelSession, LogoutActsOnlyWhenLoggedIn) {
  m_session->RequestReconnect();
  // Compared before and after instead of with zero, so disconnects made earlier do not matter.
  const int before = m_link.disconnects;
  m_session->Logout();
  // A logout without a login must not cancel the reconnect that is pending.
  EXPECT_EQ(m_session->GetState(), PanelSessionState::ReconnectPending);
  EXPECT_EQ(m_link.disconnects, before);

  ASSERT_EQ(LogIn(), LoginProgress::LoggedIn);
  // Any index other than -1 will do; it proves that Logout clears the value.
  m_session->SetClientIndex(4);
  m_session->Logout();
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Idle);
  EXPECT_EQ(m_session->GetClientIndex(), -1);
  EXPECT_FALSE(m_link.connected);
}

TEST_F(PanelSession, TheLocalAddressIsTheProfilesWhenItIsThisMachinesElseTheFirstUsableCardWrittenBack) {
  struct Case {
    const char* stored;
    std::vector<InterfaceAddress> cards;
    bool connects;
    // Expected in the profile after Connect and, on success, also returned as the local address.
    const char* written;
    const char* error;
  };
  const std::uint32_t card = Ipv4HostFromText("10.1.2.3");
  const std::uint32_t loopback = Ipv4HostFromText("127.0.0.1");
  const std::vector<Case> cases = {
      {"", {{card, false}, {loopback, true}}, true, "10.1.2.3", ""},
      {"192.168.7.7", {{card, false}, {loopback, true}}, true, "10.1.2.3", ""},
      {"127.0.0.1", {{card, false}, {loopback, true}}, true, "127.0.0.1", ""},
      {"", {{loopback, true}}, false, "", "Local IP address invalid!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    g_cards = c.cards;
    // Without a new query the session would still see the cards of the previous row.
    QueryNetworkCardIpAddresses();
    (void)m_profile.SetClientIPAddress(c.stored);
    std::string local;
    std::string server;
    EXPECT_EQ(m_session->Connect(local, server), c.connects);
    EXPECT_EQ(m_profile.GetClientIPAddress(), c.written);
    EXPECT_EQ(m_session->GetErrorText(), c.error);
    if (c.connects) {
      EXPECT_EQ(local, c.written);
      EXPECT_EQ(server, "10.9.9.9");
    }
  }
}

TEST_F(PanelSession, WithThePrimaryDownTheSessionConnectsToTheSecondaryAtItsPort) {
  // Refusal goes by port, so the primary is down while a server at another port can still be
  // reached.
  m_link.refusedPorts = {kPrimaryPort};
  std::string local;
  std::string server;
  EXPECT_FALSE(m_session->Connect(local, server));  // no secondary
  EXPECT_EQ(m_session->GetErrorText(), "Unable to connect to Crossbar!");

  (void)m_profile.SetSecondaryServerIpAddress("10.9.9.10");
  (void)m_profile.SetSecondaryServerIpPort(kSecondaryPort);
  // Forgets the attempt of the failed call above, so the two counted below belong to this Connect:
  // the primary first, then the secondary.
  m_link.attempts.clear();
  ASSERT_TRUE(m_session->Connect(local, server));
  EXPECT_EQ(server, "10.9.9.10");
  EXPECT_FALSE(m_session->IsConnectedToPrimary());
  ASSERT_EQ(m_link.attempts.size(), 2u);
  EXPECT_EQ(m_link.attempts[1].server, Ipv4HostFromText("10.9.9.10"));
  EXPECT_EQ(m_link.attempts[1].port, kSecondaryPort);

  m_link.refusedPorts = {kPrimaryPort, kSecondaryPort};
  EXPECT_FALSE(m_session->Connect(local, server));
  EXPECT_EQ(m_session->GetErrorText(), "Unable to connect to Crossbar!");

  (void)m_profile.SetServerIPAddress("no-such-host.invalid");
  // Names ending in .invalid are reserved and do not resolve. Both ports are still refused, yet
  // the error names the failed lookup and not the failed connection.
  EXPECT_FALSE(m_session->Connect(local, server));
  EXPECT_EQ(m_session->GetErrorText(), "Crossbar Host Name could not be resolved!");
}

TEST_F(PanelSession, APrimaryThatTakesTheConnectionButGivesNoAnswerIsLeftForTheSecondaryWithinTheTry) {
  // A stopped process: its system accepts, nothing answers the handshake.
  (void)m_profile.SetSecondaryServerIpAddress("10.9.9.10");
  (void)m_profile.SetSecondaryServerIpPort(kSecondaryPort);
  // The fake link accepts the connection but never finishes the handshake, so only the answer
  // timeout can move the login on.
  m_link.checkDone = false;
  ASSERT_EQ(m_session->Login("alice", "secret"), LoginProgress::WaitingForUpdateCheck);
  EXPECT_EQ(m_session->MsUntilAnswerDue(), kServerAnswerTimeoutMs);
  // One millisecond short of the limit: the session must still be waiting for the primary, with a
  // single attempt made.
  m_clock.AdvanceMs(kServerAnswerTimeoutMs - 1);
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::WaitingForUpdateCheck);
  EXPECT_EQ(m_session->MsUntilAnswerDue(), 1);
  ASSERT_EQ(m_link.attempts.size(), 1u) << "the primary is waited for until its answer is due";
  m_clock.AdvanceMs(1);
  // Returns the same step as before, but now for the secondary; the attempts and starts below show
  // that the change took place.
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::WaitingForUpdateCheck);
  ASSERT_EQ(m_link.attempts.size(), 2u) << "the secondary was not tried";
  EXPECT_EQ(m_link.attempts[1].port, kSecondaryPort);
  // The handshake was started again on the new link, with the name given to the original Login.
  EXPECT_EQ(m_link.starts, 2);
  EXPECT_EQ(m_link.name, "alice");
  EXPECT_FALSE(m_session->IsConnectedToPrimary());
  EXPECT_EQ(m_session->GetState(), PanelSessionState::Connecting) << "the same try goes on";
  m_link.checkDone = true;
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::LoggedIn);

  // A primary that ends the link unanswered is left at once as well.
  m_session->Logout();
  m_link.attempts.clear();
  m_link.checkDone = false;
  ASSERT_EQ(m_session->Login("alice", "secret"), LoginProgress::WaitingForUpdateCheck);
  // The clock is not moved here: a closed link is reason enough to change servers without waiting
  // for the timeout.
  m_link.connected = false;
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::WaitingForUpdateCheck);
  ASSERT_EQ(m_link.attempts.size(), 2u);
  EXPECT_EQ(m_link.attempts[1].port, kSecondaryPort);
  // Nor does the secondary answer: the try has failed.
  m_clock.AdvanceMs(kServerAnswerTimeoutMs);
  // The secondary gets an answer time of its own. When that is over the try ends, and the session
  // does not go back to the primary, so the attempts stay at two.
  EXPECT_EQ(m_session->ContinueLogin(), LoginProgress::Failed);
  EXPECT_EQ(m_session->GetErrorText(), "Unable to connect to Crossbar!");
  EXPECT_EQ(m_link.attempts.size(), 2u);
}

TEST_F(PanelSession, StartingAudioTwiceLeavesTheGraphAsItWas) {
  LogInWithAudio();
  ASSERT_EQ(m_session->StartAudio(true, true, false, false), 0);
  CAudioGraph* graph = m_session->AudioGraph();
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(graph->IsCaptureStarted());
  EXPECT_TRUE(graph->IsPlaybackRunning());
  // Begins after the first start, so the message counted below can only come from the second.
  test::CTraceCapture trace;
  // Asks for the opposite of the first call in every argument. It returns 0 like a success but
  // changes nothing: same graph, speaker still off.
  EXPECT_EQ(m_session->StartAudio(false, false, true, true), 0);
  EXPECT_EQ(m_session->AudioGraph(), graph);
  EXPECT_FALSE(graph->IsSpeakerConnected());
  EXPECT_EQ(trace.Count("Attempt to start Audio Capture and Playback but it was already started"), 1);

  m_session->StopAudio();
  EXPECT_EQ(m_session->AudioGraph(), nullptr);
  EXPECT_FALSE(m_session->IsAudioStarted());
  // A second stop does no harm and leaves one trace line; the first stop left none of that text.
  m_session->StopAudio();
  EXPECT_EQ(trace.Count("Attempt to stop Audio Capture and Playback but it is already stopped."), 1);
}

TEST_F(PanelSession, TheSelectionFollowsTheOnlyMicrophonePresent) {
  struct Case {
    int selection;
    std::vector<std::string> present;
    int chosen;
  };
  // With both microphones present the selection stands. With one it moves to that one, whichever
  // was selected, and with none it stays as it was.
  const std::vector<Case> cases = {
      {1, {"Headset Microphone", "Speakerphone Microphone"}, 1},
      {1, {"Speakerphone Microphone"}, 2},
      {2, {"Headset Microphone"}, 1},
      {2, {"Speakerphone Microphone"}, 2},
      {1, {}, 1},
  };
  LogInWithAudio();
  for (const Case& c : cases) {
    // Labels a failing row by selection and number of microphones: 12 is selection 1 with two
    // present.
    SCOPED_TRACE(c.selection * 10 + static_cast<int>(c.present.size()));
    AddDevices(c.present);
    m_session->SetAudioHardwareSelection(c.selection);
    (void)m_session->StartAudio(true, true, false, false);
    // Read after StartAudio, since the selection is corrected during the start and not when it is
    // set. The result of the start is not checked.
    EXPECT_EQ(m_session->GetAudioHardwareSelection(), c.chosen);
    // Needed for the next row: a start while audio is running returns early and would not look at
    // the devices again.
    m_session->StopAudio();
  }
}

TEST_F(PanelSession, OnlyALeadingDirectSoundPrefixIsCutAndTheNameStoredWithoutIt) {
  // The prefix is "DirectSound: " with its closing space. Without the space it is left alone, in
  // the middle of a name too, and a name that is nothing but the prefix becomes empty.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"DirectSound: Headset", "Headset"},
      {"Headset", "Headset"},
      {"USB DirectSound: Headset", "USB DirectSound: Headset"},
      {"DirectSound:", "DirectSound:"},
      {"DirectSound: ", ""},
      {"", ""},
  };
  for (const auto& [stored, used] : names) EXPECT_EQ(StripDirectSoundPrefix(stored), used) << stored;

  LogInWithAudio();
  (void)m_profile.SetAudioOutputDevice(1, "DirectSound: Headset");
  (void)m_profile.SetAudioOutputDevice(2, "Front DirectSound: Speaker");
  // Starting the audio is what rewrites the profile: the cut name is stored, and a name without
  // the leading prefix stays as it was.
  ASSERT_EQ(m_session->StartAudio(true, true, false, false), 0);
  EXPECT_EQ(m_profile.GetAudioOutputDevice(1), "Headset");
  EXPECT_EQ(m_profile.GetAudioOutputDevice(2), "Front DirectSound: Speaker");
  // The fake device is called "Headset", so it can be found only under the cut name.
  EXPECT_TRUE(m_session->AudioGraph()->IsOutputDeviceFound());
}

TEST_F(PanelSession, ARestartKeepsStreamingSpeakerDimmingAndTheOutputVolume) {
  LogInWithAudio();
  // The first argument is microphone streaming, the third the speaker and the fourth its dimming.
  // Streaming is off and the other two are on, so a restart that used fixed values for them would
  // be noticed unless it happened to choose just these.
  ASSERT_EQ(m_session->StartAudio(false, true, true, true), 0);
  CAudioGraph* graph = m_session->AudioGraph();
  int before = 0;
  ASSERT_TRUE(test::WaitFor([&] { return graph->GetAudioOutputVolume(before) == 0; }));  // the headset is open
  ASSERT_EQ(graph->SetAudioOutputVolume(-1250), 0);
  // Read back because the device may keep a slightly different value. The restart must return
  // exactly this one, while the distance from -1250 may be up to 2.
  ASSERT_EQ(graph->GetAudioOutputVolume(before), 0);
  m_session->RestartAudio();
  // A restart builds the graph anew, so the old pointer must not be used after it.
  graph = m_session->AudioGraph();
  ASSERT_NE(graph, nullptr);
  int after = 0;
  // The output device opens some time after the restart returns; until then its volume cannot be
  // read.
  ASSERT_TRUE(test::WaitFor([&] { return graph->GetAudioOutputVolume(after) == 0; }));
  EXPECT_FALSE(graph->IsCaptureStreamingEnabled());
  EXPECT_TRUE(graph->IsSpeakerConnected());
  EXPECT_TRUE(graph->GetSpeakerDimEnable());
  EXPECT_EQ(after, before);
  EXPECT_NEAR(after, -1250, 2);
}

// Settings the audio cannot run on (PCMU at 16 kHz) fail the restart; the
// next usable settings start it again as it was before, streaming with the
// speaker on: no new login is needed.
TEST_F(PanelSession, ARestartAfterAFailedOneStartsTheAudioAsItWas) {
  LogInWithAudio();
  // Streaming and speaker on, dimming off: these are the values the last loop must find again.
  ASSERT_EQ(m_session->StartAudio(true, true, true, false), 0);
  tagAudioSettings settings{};
  // The stored record is read and only its codec changed, so rate, packet size and buffer stay
  // usable.
  ASSERT_GT(m_tables.GetAudioSettingsRecord(0, settings), 0u);
  for (const std::uint8_t codec : {std::uint8_t{4}, std::uint8_t{5}}) {  // twice: a failed restart after a failed one
    settings.codec = codec;
    ASSERT_TRUE(m_tables.SetAudioSettings(0, &settings, sizeof settings));
    // After the first failure there is no graph left to read the old state from. The second round
    // therefore shows that the session remembers the wanted state itself and that another failure
    // does not wipe it.
    m_session->RestartAudio();
    EXPECT_FALSE(m_session->IsAudioStarted());
    EXPECT_EQ(m_session->AudioGraph(), nullptr);  // nothing half-built is kept
  }
  for (const std::uint8_t codec : {std::uint8_t{1}, std::uint8_t{10}}) {
    settings.codec = codec;
    ASSERT_TRUE(m_tables.SetAudioSettings(0, &settings, sizeof settings));
    m_session->RestartAudio();
    // The codec is converted to int because an 8-bit value would be printed as a character.
    ASSERT_TRUE(m_session->IsAudioStarted()) << int{codec};
    const CAudioGraph* graph = m_session->AudioGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->IsCaptureStarted());
    // From here on the checks mirror the arguments of the very first start, two failed restarts
    // earlier.
    EXPECT_TRUE(graph->IsCaptureStreamingEnabled());
    EXPECT_TRUE(graph->IsPlaybackRunning());
    EXPECT_TRUE(graph->IsSpeakerConnected());
    EXPECT_FALSE(graph->GetSpeakerDimEnable());
  }
}

// A first start that fails, as a panel starts its audio (the microphone
// closed, no speaker): the restart on usable settings keeps them so.
TEST_F(PanelSession, ARestartAfterAFailedFirstStartKeepsTheMicrophoneClosed) {
  LogInWithAudio();
  tagAudioSettings settings{};
  ASSERT_GT(m_tables.GetAudioSettingsRecord(0, settings), 0u);
  settings.codec = 4;
  ASSERT_TRUE(m_tables.SetAudioSettings(0, &settings, sizeof settings));
  // No graph has run yet, so the arguments of this failed call are the only source for the closed
  // microphone. They have to be remembered even though the start returns an error.
  ASSERT_NE(m_session->StartAudio(false, true, false, false), 0);
  settings.codec = 1;
  ASSERT_TRUE(m_tables.SetAudioSettings(0, &settings, sizeof settings));
  m_session->RestartAudio();
  ASSERT_TRUE(m_session->IsAudioStarted());
  // A restart that opened the microphone by itself would send sound the operator never switched
  // on.
  EXPECT_FALSE(m_session->AudioGraph()->IsCaptureStreamingEnabled());
  EXPECT_FALSE(m_session->AudioGraph()->IsSpeakerConnected());
}

TEST_F(PanelSession, TheStatusReportCarriesThePeakArrivalDeviationAndTheAdaptedJitterBuffer) {
  LogInWithAudio();
  tagAudioSettings settings{};
  ASSERT_GT(m_tables.GetAudioSettingsRecord(0, settings), 0u);
  // Added to the flags already set; the configured 60 ms buffer is left in the record.
  settings.flags |= kJitterBufferSizeAutomatic;
  ASSERT_TRUE(m_tables.SetAudioSettings(0, &settings, sizeof settings));
  test::CUdpTestPeer crossbar;  // the audio socket's peer, as after the path test
  // The socket is opened again towards the test peer before the audio starts, because the filters
  // receive on it from then on.
  m_session->AudioSocket().Close();
  ASSERT_EQ(m_session->AudioSocket().OpenUdp(test::kLoopbackHost, 0, test::kLoopbackHost, crossbar.Port()), 0);
  const std::uint16_t port = m_session->AudioSocket().GetLocalPort();
  ASSERT_EQ(m_session->StartAudio(false, true, false, false), 0);
  // Belongs to the running graph and is used only until StopAudio below.
  CAudioRxFilter& rx = *m_session->AudioGraph()->RxFilter();
  // 20 ms PCM frames at 16 kHz, one a datagram, arriving on the manual clock
  // every 20 ms but 47 ms late four times in the first window of 100.
  const auto Datagram = [](std::uint16_t id) {
    // 20 ms at 16,000 samples a second are 320 samples, and at 2 bytes each 640 bytes.
    const std::vector<std::uint8_t> frame(640, 0);
    CAudioDatagramWriter writer(0);
    EXPECT_TRUE(writer.AddFrame(id, frame.data(), static_cast<std::uint16_t>(frame.size())));
    return std::vector<std::uint8_t>(writer.Data(), writer.Data() + writer.Finish());
  };
  for (std::uint16_t id = 1; id <= 101; ++id) {
    // Every twentieth datagram follows its predecessor by 67 ms instead of 20, a deviation of 47.
    // The first one needs no advance, as nothing came before it.
    if (id > 1) m_clock.AdvanceMs(id % 20 == 0 ? 20 + 47 : 20);
    crossbar.SendTo(port, Datagram(id));
    std::uint32_t received = 0, lost = 0;
    // Each datagram must be counted before the clock moves again, or it would be given the arrival
    // time of the next. The comma in the lambda first fetches the counters and then compares.
    ASSERT_TRUE(test::WaitFor([&] { return rx.GetPacketCounters(received, lost), received == id; })) << id;
  }
  StatusReportPayload report{};
  m_session->GetAudioCounters(report);
  EXPECT_EQ(report.packetsReceived, 101u);
  // The largest gap, 67 ms, less the expected 20.
  EXPECT_EQ(report.peakArrivalDeviationMs, 47);
  EXPECT_EQ(report.jitterBufferMs, 60) << "47 ms rounded up past whole 20 ms frames";
  // Fetching a report takes the peak with it, so a second one straight after shows 0. The adapted
  // buffer size is a current state and stays at 60.
  m_session->GetAudioCounters(report);
  EXPECT_EQ(report.peakArrivalDeviationMs, 0) << "the peak is the one since the last report";
  EXPECT_EQ(report.jitterBufferMs, 60);
  // The statistics window reads the same filter without taking the peak.
  m_clock.AdvanceMs(20 + 33);
  // Arrives 53 ms after the previous datagram, 33 more than expected, and so sets a new peak.
  crossbar.SendTo(port, Datagram(102));
  std::uint32_t received = 0, lost = 0;
  ASSERT_TRUE(test::WaitFor([&] { return rx.GetPacketCounters(received, lost), received == 102; }));
  CFakeDialogs dialogs;
  m_session->SetDialogs(&dialogs);
  m_session->ToggleStatisticsDialog();
  // Had the refresh taken the peak, the report that follows would show 0 instead of 33.
  m_session->RefreshStatisticsDialog();
  m_session->GetAudioCounters(report);
  EXPECT_EQ(report.peakArrivalDeviationMs, 33);
  m_session->StopAudio();
  // Emptied first, so that figures from the earlier report cannot be mistaken for new ones.
  report = StatusReportPayload{};
  m_session->GetAudioCounters(report);
  EXPECT_EQ(report.peakArrivalDeviationMs, 0);
  EXPECT_EQ(report.jitterBufferMs, 0) << "no filter, no figures";
}

TEST_F(PanelSession, RequestsAreDroppedUntilTheQueueIsEnabled) {
  const TalkListenPayload talk{10002};
  // The request is well formed and fails only because the queue is not enabled; the same call
  // succeeds right after Enable.
  EXPECT_FALSE(m_session->QueueRequest(MessageId::DESKSET_TALK_ON, 0, &talk, sizeof talk));
  m_session->SessionQueue().Enable();
  EXPECT_TRUE(m_session->QueueRequest(MessageId::DESKSET_TALK_ON, 0, &talk, sizeof talk));
  EXPECT_FALSE(m_session->QueueRequest(MessageId::DESKSET_TALK_ON, 0, &talk, 3));  // malformed
}

TEST_F(PanelSession, NotificationsReachTheMainWindowPackedAndNothingWithoutOne) {
  // The real message reader feeds the session here, so the path from the received bytes to the
  // window command is covered as a whole.
  CServerConnectionLoginSubHandler reader(m_tables, m_profile, CServerConnectionLoginSubHandler::kDesktopClientType,
                                          m_temp.Path());
  reader.SetSession(m_session.get());
  SelectorStatusPayload status{};
  status.labelId = 0xFFFE;  // -2, sign-extended
  status.status = 3;
  status.state = 2;
  // Delivers the same indication each time. The three calls differ only in whether a window is set
  // at that moment.
  const auto deliver = [&] {
    reader.OnMessage(Id(MessageId::SELECTOR_STATUS_INDICATION), 0, reinterpret_cast<const std::uint8_t*>(&status),
                     sizeof status);
  };
  deliver();  // no window yet
  CRecordingWindow window;
  m_session->SetMainWindow(&window);
  deliver();
  m_session->NotifyMainWindow(PanelNotification::AudioSettings, static_cast<std::int32_t>(m_session->GetResetWord()));
  m_session->OnLabelListComplete();
  // The window is a local of this test and the session outlives it, so the pointer has to be taken
  // back before the test ends.
  m_session->ClearMainWindow();
  deliver();
  // The packed value is -2 + 196,608 + 33,554,432 = 33,751,038, or 0x0202FFFE. The negative label
  // borrows one from the status above it, so the status can be read only after the label has been
  // taken off. The pair for 33007 carries the reset word, still 0. Deliveries without a window
  // left no entry.
  const std::vector<std::pair<int, std::int32_t>> expected = {{33003, -2 + (3 << 16) + (2 << 24)}, {33007, 0}};
  EXPECT_EQ(window.commands, expected);
  EXPECT_EQ(window.reloads, 1);

  m_session->Reset(0xBEEF);
  EXPECT_EQ(m_session->GetResetWord(), 0xBEEFu);
}

TEST_F(PanelSession, TheStatisticsDialogTogglesAndGoesOnceHidden) {
  CFakeDialogs dialogs;
  m_session->SetDialogs(&dialogs);
  // Only the first of the two names becomes the dialog's label.
  m_session->SetLoginNames("Alice", "Alice (listen)");
  m_session->ToggleStatisticsDialog();
  EXPECT_TRUE(m_session->IsStatisticsDialogOpen());
  EXPECT_EQ(dialogs.log.label, "Alice");
  m_session->RefreshStatisticsDialog();
  EXPECT_EQ(dialogs.log.refreshes, 1);
  // The same call closes a dialog that is open.
  m_session->ToggleStatisticsDialog();
  EXPECT_FALSE(m_session->IsStatisticsDialogOpen());

  m_session->ToggleStatisticsDialog();
  dialogs.log.statisticsShown = false;  // the operator hid it
  // The refresh finds the window hidden and drops the dialog instead of filling it, which is why
  // the refresh count below stays at 1.
  m_session->RefreshStatisticsDialog();
  EXPECT_FALSE(m_session->IsStatisticsDialogOpen());
  // A closed dialog is not brought back; opening it again makes a new one.
  EXPECT_EQ(dialogs.log.statisticsMade, 2);
  EXPECT_EQ(dialogs.log.refreshes, 1);
}

TEST_F(PanelSession, AnAssignmentCloseDuringItsCreationOrALabelLoadWaitsForItToEnd) {
  CFakeDialogs dialogs;
  m_session->SetDialogs(&dialogs);
  // Called from within the dialog's own Open or LoadLabelList. Destroying the dialog there would
  // return into an object that is gone, so the close is only noted and the dialog must still count
  // as open.
  const auto closeDeferred = [&] {
    m_session->CloseSelectorAssignmentDialog();
    EXPECT_TRUE(m_session->IsSelectorAssignmentDialogOpen());
  };
  dialogs.log.duringLoad = closeDeferred;
  m_session->ShowSelectorAssignmentDialog();
  // The noted close is carried out once Open has returned: the lists are emptied and the window
  // position is saved before the dialog goes.
  EXPECT_FALSE(m_session->IsSelectorAssignmentDialogOpen());
  EXPECT_EQ(dialogs.log.opens, 1);
  EXPECT_EQ(dialogs.log.emptied, 1);
  EXPECT_EQ(m_profile.GetWindowPosition("ClientSelectorAssignment"), (WindowRect{10, 20, 300, 400}));

  dialogs.log.duringLoad = nullptr;
  m_session->ShowSelectorAssignmentDialog();
  m_session->ShowSelectorAssignmentDialog();  // shown again, not made again
  // One dialog from the first part, already closed, and one from here. The repeated show reuses
  // the open dialog without calling Open on it again.
  EXPECT_EQ(dialogs.log.assignmentsMade, 2);
  EXPECT_EQ(dialogs.log.opens, 2);
  m_session->ReloadSelectorAssignmentLabels();
  EXPECT_EQ(dialogs.log.loads, 1);
  EXPECT_TRUE(m_session->IsSelectorAssignmentDialogOpen());
  dialogs.log.duringLoad = closeDeferred;
  // The same rule during a reload: the close asked for inside LoadLabelList takes effect when the
  // load has ended.
  m_session->ReloadSelectorAssignmentLabels();
  EXPECT_EQ(dialogs.log.loads, 2);
  EXPECT_FALSE(m_session->IsSelectorAssignmentDialogOpen());
  EXPECT_EQ(dialogs.log.emptied, 2);
}

TEST_F(PanelSession, ThePartyLineBufferKeepsAtMostTenThousandBytes) {
  const std::vector<std::uint8_t> large(12000, 0x5A);
  m_session->SetPartyLineBuffer(large.data(), large.size());
  // The 2000 bytes over the limit are cut off; the call is not refused.
  EXPECT_EQ(m_session->GetPartyLineBuffer().size(), 10000u);
  m_session->SetPartyLineBuffer(large.data(), 14);
  // A later call replaces the content and does not append to it.
  EXPECT_EQ(m_session->GetPartyLineBuffer(), std::vector<std::uint8_t>(14, 0x5A));
}

TEST_F(PanelSession, ResetClearsTheFourLabelSetsOnly) {
  // Bits count from the lowest of the first byte: 0xFF sets 0 to 7 and 0x01 sets 8, so 9 is the
  // first one clear.
  const std::uint8_t bytes[2] = {0xFF, 0x01};
  m_session->SetBitSet(SessionBitSet::TalkRestore, bytes, sizeof bytes);
  m_session->SetBit(SessionBitSet::ListenRestore, 19999);
  // 999 is the last index of this set; the label sets go up to 19999.
  m_session->SetBit(SessionBitSet::ClientConnectionState, 999);
  m_session->SetBit(SessionBitSet::ClientConnectionState, 1000);  // outside: ignored
  // Set through BitSets directly, the same store that SetBit and SetBitSet write to, as the reads
  // below show.
  m_session->BitSets().SetBit(PanelBitSet::Talk, 5);
  EXPECT_TRUE(m_session->BitSets().TestBit(PanelBitSet::TalkRestore, 8));
  EXPECT_FALSE(m_session->BitSets().TestBit(PanelBitSet::TalkRestore, 9));
  m_session->Reset(1);
  EXPECT_FALSE(m_session->BitSets().TestBit(PanelBitSet::TalkRestore, 8));
  EXPECT_FALSE(m_session->BitSets().TestBit(PanelBitSet::ListenRestore, 19999));
  EXPECT_FALSE(m_session->BitSets().TestBit(PanelBitSet::Talk, 5));
  // The connection states are not label data and must survive the reset.
  EXPECT_TRUE(m_session->BitSets().TestBit(PanelBitSet::ClientConnectionState, 999));
  EXPECT_FALSE(m_session->BitSets().TestBit(PanelBitSet::ClientConnectionState, 1000));
}

}  // namespace
}  // namespace orun
