// The panel's login over a real link against a scripted Crossbar (a bare TCP
// peer on loopback) and a UDP peer in place of its audio port: the request,
// the path test's tries and the status reports.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/CProfileSettings.h"
#include "client/CServerConnectionHandler.h"
#include "client/CServerConnectionLoginSubHandler.h"
#include "tests/support/PackedVersion.h"
#include "client/tests/RecordingLoginSession.h"
#include "client/tests/ScriptedServerMessages.h"
#include "tests/support/ValueBytes.h"
#include "common/base/CSoftwareVersion.h"
#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "common/net/CIpSocket.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/SystemRecords.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::PackedWindowsVersion;
using Bytes = std::vector<std::uint8_t>;
using CHandler = CServerConnectionHandler<CServerConnectionLoginSubHandler>;
using test::Frame;

class ScriptedLogin : public ::testing::Test {
 protected:
  ScriptedLogin() { CProfileSettings::SelectProfile(""); }
  ~ScriptedLogin() override {
    // The handler is empty if a test stopped before creating it. The link is ended here, while the
    // session and tables it was given still exist.
    if (m_handler) {
      (void)m_handler->Disconnect();
      CLink::ShutdownLinks();
    }
    SetProcessClock(nullptr);
  }

  // Handshake, login request and answer, up to the path test's first datagram.
  void LogInUpToThePathTest(std::uint16_t primaryAudioPort, std::uint16_t secondaryAudioPort) {
    ClientProgramIdentity identity;
    identity.applicationId = kApplicationIdDeskset;
    identity.packedVersion = PackedWindowsVersion(4, 3, 3, 1);
    m_handler = std::make_unique<CHandler>(identity, m_tables, m_profile, CServerConnectionLoginSubHandler::kDesktopClientType,
                                           m_temp.Path());
    // Session, credentials and timeout go in before Start, because from then on the link works on
    // its own thread.
    m_handler->SetSession(&m_session);
    m_handler->SetCredentials("alice", "secret");
    // The scripted server sends no keep-alives, and a test's clock may jump.
    m_handler->SetRequestedTimeout(kMaxPeerTimeoutMs);
    const std::uint16_t port = m_server.Listen();
    ASSERT_NE(port, 0);
    // The connect completes against the listening socket before AcceptOne runs, which lets a
    // single thread play both ends.
    ASSERT_EQ(m_socket.Connect("127.0.0.1", 0, "127.0.0.1", port), 0);
    ASSERT_TRUE(m_handler->Start(m_socket));
    ASSERT_TRUE(m_server.AcceptOne(test::kDefaultWaitMs));
    ASSERT_EQ(Next().id, Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST));
    CompatibilityResponsePayload answer{};
    answer.applicationId = kApplicationIdCrossbar;
    answer.packedVersion = PackedWindowsVersion(4, 3, 3, 1);
    answer.compatible = 1;
    // The answer leaves the update flag at 0, so the client skips the download and sends its login
    // request next.
    ASSERT_TRUE(m_server.Send(Frame(2, 0, test::AsBytes(answer))));

    const test::ScriptedMessage request = Next();
    ASSERT_EQ(request.id, Id(MessageId::CLIENT_LOGIN_REQUEST));
    // The size is checked first because the memcpy reads a whole LoginRequestPayload from the
    // received bytes.
    ASSERT_EQ(request.payload.size(), sizeof(LoginRequestPayload));
    LoginRequestPayload login;
    std::memcpy(&login, request.payload.data(), sizeof login);
    EXPECT_EQ(login.clientType, 10);
    EXPECT_EQ(FieldToUtf8(login.loginName, 20), "alice");
    EXPECT_EQ(FieldToUtf8(login.password, 20), "secret");

    LoginAcceptedPayload accepted{};
    accepted.serverPackedVersion = PackedWindowsVersion(4, 3, 3, 1);
    accepted.clientIndex = 3;
    ASSERT_TRUE(m_server.Send(Frame(Id(MessageId::CLIENT_LOGIN_ACCEPTED), 0, test::AsBytes(accepted))));
    // The audio ports go out before CLIENT_LOGIN_COMPLETE, as the path test that follows needs one
    // of them. Which one depends on the session's connectedToPrimary. The first two tests pass the
    // UDP peer's port as one and 1 as the other, so a datagram sent to the wrong port never
    // reaches the peer.
    tagSystemOptions options{};
    options.primaryServerAudioPort = primaryAudioPort;
    options.secondaryServerAudioPort = secondaryAudioPort;
    ASSERT_TRUE(m_server.Send(Frame(Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS), 0, test::AsBytes(options))));
    ASSERT_TRUE(m_server.Send(Frame(Id(MessageId::CLIENT_LOGIN_COMPLETE), 0, {})));
  }
  // The next path test the audio peer receives.
  void ExpectPathTest() {
    const Bytes test = m_audio.Receive(test::kDefaultWaitMs);
    ASSERT_EQ(test.size(), 2u);
    EXPECT_EQ(GetLe16(test.data()), 3);
  }
  // Bytes received past one message wait in m_pending for the next call, so reads from the server
  // have to go through here to keep the frames whole.
  test::ScriptedMessage Next() { return test::NextClientMessage(m_server, m_pending, test::kDefaultWaitMs); }

  test::CTempFolder m_temp;
  CClientConfigurationData m_tables;
  CProfileSettings m_profile;
  test::CRecordingLoginSession m_session;
  test::CUdpTestPeer m_audio;
  test::CRawTcpPeer m_server;
  CIpSocket m_socket;
  // Declared after the tables, profile, session and socket, so it is destroyed before them.
  std::unique_ptr<CHandler> m_handler;
  Bytes m_pending;
};

TEST_F(ScriptedLogin, APathAnsweredOnTheSecondTryLogsInKeepsTheLinkAndReportsEverySecond) {
  // The recorder's connectedToPrimary is true by default, so the first port is the one tested.
  LogInUpToThePathTest(m_audio.Port(), 1);
  ExpectPathTest();  // not answered
  ExpectPathTest();  // about 2 s later
  // The answer goes to the session's own audio socket; a single zero byte is enough to finish the
  // login.
  m_audio.SendTo(m_session.socket.GetLocalPort(), {0});
  ASSERT_TRUE(test::WaitFor([&] { return m_handler->IsLoginFinished(); }));
  EXPECT_TRUE(m_handler->IsLoginSucceeded());
  EXPECT_TRUE(m_handler->IsConnected());
  EXPECT_EQ(m_session.Read([&] { return m_session.clientIndex; }), 3);

  m_handler->EnableStatisticsReports();
  // Each response carries its round number, and the loop waits until the session has recorded that
  // many responses before it expects the next report. This test runs on the real clock, so the
  // reports take real time.
  for (std::uint32_t round = 1; round <= 2; ++round) {
    const test::ScriptedMessage report = Next();
    ASSERT_EQ(report.id, Id(MessageId::CLIENT_STATUS_REPORT));
    ASSERT_EQ(report.payload.size(), sizeof(StatusReportPayload));
    StatusReportPayload payload;
    std::memcpy(&payload, report.payload.data(), sizeof payload);
    EXPECT_EQ(payload.packetsReceived, 7u);  // the session's counters
    EXPECT_EQ(payload.batteryLevel, 255);
    StatusResponsePayload response{};
    response.packetsReceived = round;
    ASSERT_TRUE(m_server.Send(Frame(Id(MessageId::CLIENT_STATUS_RESPONSE), 0, test::AsBytes(response))));
    ASSERT_TRUE(test::WaitFor([&] { return m_session.Read([&] { return m_session.statusResponses.size(); }) == round; }));
  }
  // The session's queue is the link's now.
  const TalkListenPayload talk{10002};
  // Pushed right after the second report, so the server sees this message before the third report
  // is due.
  ASSERT_TRUE(m_session.queue.PushMessage(Id(MessageId::DESKSET_TALK_ON), 0, &talk, sizeof talk));
  const test::ScriptedMessage sent = Next();
  EXPECT_EQ(sent.id, Id(MessageId::DESKSET_TALK_ON));
}

TEST_F(ScriptedLogin, APathNeverAnsweredFailsAfterThreeTriesToTheSecondarysAudioPort) {
  CManualClock clock;
  SetProcessClock(&clock);
  // Set before the link starts because it is read without the mutex. It turns the path test to the
  // secondary port, where the UDP peer listens.
  m_session.connectedToPrimary = false;
  LogInUpToThePathTest(1, m_audio.Port());
  // Each datagram is awaited before the clock moves, so a try has begun before its time runs out.
  // The advance after the last try lets that one expire too.
  for (int attempt = 1; attempt <= CServerConnectionLoginSubHandler::kPathTestTries; ++attempt) {
    ExpectPathTest();
    EXPECT_FALSE(m_handler->IsLoginFinished());
    clock.AdvanceMs(CServerConnectionLoginSubHandler::kPathTestTryMs);
  }
  // The close follows at once, and the result reads as the link's end: not logged in.
  bool succeeded = true;
  // succeeded starts as true, so reading false afterwards shows that the call wrote the result.
  ASSERT_TRUE(test::WaitFor([&] { return m_handler->WaitForLoginResult(succeeded); }));
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(m_session.ErrorText(), "Unable to establish return audio path!");
  // The recorder starts at -2 and the accepted login set 3, so -1 must have been written when the
  // login failed.
  EXPECT_EQ(m_session.Read([&] { return m_session.clientIndex; }), -1);
  EXPECT_TRUE(m_server.WaitClosed(test::kDefaultWaitMs));
}

TEST_F(ScriptedLogin, ARefusedPathTestWaitsForTheNextTrysTimeInsteadOfBurningTheTries) {
  CManualClock clock;
  SetProcessClock(&clock);
  LogInUpToThePathTest(test::FreeUdpPort(), 1);  // nothing listens there: each test is refused
  // No peer receives these datagrams, so the protocol state is what shows that the path test has
  // begun.
  ASSERT_TRUE(test::WaitFor(
      [&] { return m_handler->GetProtocolState() == CServerConnectionLoginSubHandler::kPathTestState; }));
  // The test's clock is not advanced here, so a login that ended now would have spent its tries on
  // refusals alone.
  SleepMs(300);  // ample for a refusal to come back and be read
  EXPECT_FALSE(m_handler->IsLoginFinished()) << "the tries went by without their time";
  bool succeeded = true;
  for (int attempt = 1; attempt <= CServerConnectionLoginSubHandler::kPathTestTries; ++attempt) {
    EXPECT_FALSE(m_handler->WaitForLoginResult(succeeded));
    clock.AdvanceMs(CServerConnectionLoginSubHandler::kPathTestTryMs);
    // Gives the link's thread real time to notice the moved clock and begin the next try; without
    // it two advances could run together and count as one try.
    SleepMs(50);
  }
  ASSERT_TRUE(test::WaitFor([&] { return m_handler->WaitForLoginResult(succeeded); }));
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(m_session.ErrorText(), "Unable to establish return audio path!");
}

}  // namespace
}  // namespace orun
