// A device's login over its real link against a scripted Crossbar (a bare TCP
// peer on loopback, a UDP peer in place of its audio port), byte for byte:
// the request and reports it sends, the device messages, and what each
// message Crossbar sends does to the device, its registry keys and the
// tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "client/CClientConfigurationData.h"
#include "client/tests/ScriptedServerMessages.h"
#include "common/base/LittleEndian.h"
#include "common/link/CLink.h"
#include "common/net/ApplicationIds.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/IpAddressText.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ClientRecords.h"
#include "common/records/SystemRecords.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "portlink/DeviceMessages.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/TestDevice.h"
#include "tests/support/FreePort.h"
#include "tests/support/PackedVersion.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/ValueBytes.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Frame;

// The device number is unlike the client index below, so a test that finds one where the other
// belongs fails. It names the device's registry key and is the value expected with the audio
// restart post.
constexpr int kDevice = 7;
// Small enough for one byte, so the byte lists can spell the 16-bit little-endian field as
// {kIndex, 0}.
constexpr std::uint16_t kIndex = 42;
// An upper bound for one wait, not a delay: the waits end as soon as their condition holds.
constexpr int kWaitMs = 20000;

using test::AsBytes;

using test::PackedWindowsVersion;

// Owns both ends of the conversation: the device under test, and the TCP and UDP peers that play
// Crossbar. A test either calls LogIn, or steps through StartLogin, ExpectRequest, Accept and
// AnswerPathTest to put messages of its own between the stages. The test's thread writes the
// server's side while the link's thread handles what arrives, so a check on the device has to wait
// for its effect, through WaitFor, WaitClosed or RoundTrip.
class DeviceLoginScripted : public ::testing::Test {
 protected:
  // The registry profile has to be in place before the first key is opened, and the peer has to be
  // listening before its port can be written. The device later finds the scripted server through
  // these profile values.
  DeviceLoginScripted() {
    EXPECT_TRUE(SetupRegistryProfile(""));
    CDeviceRegistry profile(CDeviceRegistry::kProfileKey);
    EXPECT_TRUE(profile.SetServerIPAddress("127.0.0.1"));
    EXPECT_TRUE(profile.SetClientIPAddress("127.0.0.1"));
    m_port = m_server.Listen();
    EXPECT_TRUE(profile.SetDataIpPort(m_port));
    EXPECT_TRUE(CDeviceRegistry(kDevice).Create());  // the device's key, as the device list makes it
  }
  // This body runs before the members are destroyed, so the device and the links are gone while
  // m_tables and the peers still exist. The device is dropped first, as it owns a handler on one
  // of those links.
  ~DeviceLoginScripted() override {
    m_device.reset();
    CLink::ShutdownLinks();
  }

  // A new device starts its login; the peer takes the link, checks the
  // handshake announces Portlink and accepts it.
  void StartLogin(bool telephone = false) {
    // Tests call this more than once. The earlier device goes before another with the same number
    // is made, and unread bytes of the earlier connection must not be taken for the start of the
    // new one. A failed ASSERT in this or another helper leaves the helper only, not the test that
    // called it.
    m_device.reset();
    m_pending.clear();
    m_device = std::make_unique<test::CTestDevice>(m_tables, kDevice);
    m_device->telephone = telephone;
    // The scripted server sends no keep-alives.
    m_device->Handler().SetRequestedTimeout(kMaxPeerTimeoutMs);
    // Login has to return before the handshake is answered, since the same thread goes on to
    // accept the link and play the server.
    ASSERT_EQ(m_device->Login("radio7", "device"), LoginProgress::WaitingForUpdateCheck);
    ASSERT_TRUE(m_server.AcceptOne(kWaitMs));
    const test::ScriptedMessage hello = Next();
    ASSERT_EQ(hello.id, Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST));
    ASSERT_GE(hello.payload.size(), 4u);
    EXPECT_EQ(GetLe32(hello.payload.data()), kApplicationIdPortlink);
    CompatibilityResponsePayload answer{};
    answer.applicationId = kApplicationIdCrossbar;
    answer.packedVersion = PackedWindowsVersion(4, 3, 3, 1);
    answer.compatible = 1;
    ASSERT_TRUE(m_server.Send(Frame(2, 0, AsBytes(answer))));
    // The wait polls ContinueLogin itself, so no other part of the test has to move the login
    // along meanwhile.
    ASSERT_TRUE(test::WaitFor([&] { return m_device->ContinueLogin() == LoginProgress::WaitingForLoginResult; }));
  }
  // The request that follows the handshake, whole.
  Bytes ExpectRequest() {
    // EXPECT, not ASSERT: gtest's fatal assertions only compile in functions that return void.
    const test::ScriptedMessage request = Next();
    EXPECT_EQ(request.id, Id(MessageId::CLIENT_LOGIN_REQUEST));
    return request.payload;
  }
  void Send(MessageId id, const Bytes& payload, std::uint16_t parameter = 0) {
    ASSERT_TRUE(m_server.Send(Frame(Id(id), parameter, payload)));
  }
  // Acceptance, the system options naming the audio peer, completion.
  void Accept(std::uint16_t index = kIndex) {
    // Only the three primary fields of m_options are overwritten here, so a test can set secondary
    // or NAT fields beforehand and have them sent along. The primary address and port repeat what
    // the profile already holds, so the options do not name a new primary.
    LoginAcceptedPayload accepted{};
    accepted.serverPackedVersion = PackedWindowsVersion(4, 3, 3, 7);
    accepted.clientIndex = index;
    Utf8ToField("Radio 7", accepted.labelText, 21);
    Utf8ToField("Radio 7 LO", accepted.listenOnlyName, 21);
    Send(MessageId::CLIENT_LOGIN_ACCEPTED, AsBytes(accepted));
    m_options.primaryServerAudioPort = m_audio.Port();
    m_options.primaryServerDataPort = m_port;
    m_options.primaryServerAddress = Ipv4FromText("127.0.0.1");
    Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, AsBytes(m_options));
    Send(MessageId::CLIENT_LOGIN_COMPLETE, {});
  }
  // The path test's datagram answered; the device logged in with reports on.
  void AnswerPathTest() {
    // The device sends its client index as two little-endian bytes, 42 as 2A 00, to the port named
    // in the system options. It therefore arrives only after Accept has been taken in.
    const Bytes test = m_audio.Receive(kWaitMs);
    ASSERT_EQ(test.size(), 2u);
    EXPECT_EQ(GetLe16(test.data()), kIndex);
    m_audio.SendTo(m_device->AudioSocket().GetLocalPort(), {0});
    ASSERT_TRUE(test::WaitFor([&] { return m_device->ContinueLogin() == LoginProgress::LoggedIn; }));
    // Reports are switched on only now, so none can come between the messages of the login.
    m_device->EnableStatisticsReports();
  }
  void LogIn(bool telephone = false) {
    StartLogin(telephone);
    (void)ExpectRequest();
    Accept();
    AnswerPathTest();
  }
  // m_pending goes into each call and is cleared in StartLogin, so it holds bytes of the current
  // connection only.
  test::ScriptedMessage Next() { return test::NextClientMessage(m_server, m_pending, kWaitMs); }
  // The next message that is not a status report.
  test::ScriptedMessage NextNotReport() {
    // Reports keep coming on their own once enabled and may fall between any two messages a test
    // is waiting for.
    for (;;) {
      test::ScriptedMessage message = Next();
      if (message.id != Id(MessageId::CLIENT_STATUS_REPORT)) return message;
    }
  }
  // A status report's answer round trip: everything sent before has been read.
  void RoundTrip(std::uint32_t marker) {
    // The marker must differ from the one the device last took, and from 0, or the wait ends
    // before the answer is read. Tests that call this repeatedly on one device therefore count up:
    // 1, then 2.
    StatusResponsePayload response{};
    response.packetsReceived = marker;
    Send(MessageId::CLIENT_STATUS_RESPONSE, AsBytes(response));
    ASSERT_TRUE(test::WaitFor([&] {
      std::uint32_t received = 0;
      std::uint32_t lost = 0;
      m_device->GetStatusResponse(received, lost);
      return received == marker;
    }));
  }
  // The read's result is dropped; a value that could not be read shows up as a mismatch in the
  // caller's comparison.
  std::string ProfileText(const char* name) {
    std::string text;
    (void)CDeviceRegistry(CDeviceRegistry::kProfileKey).ReadString(name, text, 50);
    return text;
  }

  test::CTempFolder m_temp;
  // Declared ahead of m_device, which is built on it, so it is also destroyed later.
  CClientConfigurationData m_tables;
  test::CRawTcpPeer m_server;
  test::CUdpTestPeer m_audio;
  std::uint16_t m_port = 0;
  // Kept between sends, so a test changes one field and the rest goes out as before.
  tagSystemOptions m_options{};
  std::unique_ptr<test::CTestDevice> m_device;
  Bytes m_pending;
};

// Checks the request's layout: 4 bytes of kind, two names of 20 UTF-16 units (40 bytes each), 8
// bytes of time and 16 zero bytes, 108 in all. It then logs in and checks the reports and the
// device's own messages.
TEST_F(DeviceLoginScripted, TheRequestIsKind50WithThePlainPasswordAndReportsFollowEverySecond) {
  StartLogin();
  const Bytes request = ExpectRequest();
  ASSERT_EQ(request.size(), 108u);
  EXPECT_EQ(request[0], 50);
  EXPECT_EQ(Bytes(request.begin() + 1, request.begin() + 4), Bytes(3, 0));
  char16_t name[20];
  char16_t password[20];
  // The fields are copied out because the byte buffer promises no alignment for wider types; the
  // time, for one, starts at offset 84, which is no multiple of 8.
  std::memcpy(name, request.data() + 4, sizeof name);
  std::memcpy(password, request.data() + 44, sizeof password);
  EXPECT_EQ(FieldToUtf8(name, 20), "radio7");
  EXPECT_EQ(FieldToUtf8(password, 20), "device");
  std::int64_t seconds = 0;
  std::memcpy(&seconds, request.data() + 84, sizeof seconds);
  // The request carries the sender's clock in seconds; a minute's tolerance leaves room for a slow
  // run.
  EXPECT_NEAR(static_cast<double>(seconds), static_cast<double>(std::time(nullptr)), 60.0);
  EXPECT_EQ(Bytes(request.begin() + 92, request.end()), Bytes(16, 0));

  Accept();
  AnswerPathTest();
  EXPECT_EQ(m_device->GetState(), SessionState::LoggedIn);
  EXPECT_EQ(m_device->GetClientIndex(), kIndex);
  EXPECT_EQ(m_device->GetLabelText(), "Radio 7");
  EXPECT_EQ(m_device->GetListenOnlyLabelText(), "Radio 7 LO");
  // The handshake answered with a version ending in 1 and the acceptance with one ending in 7, so
  // this shows that the acceptance's value is the one kept.
  EXPECT_EQ(CPortlinkLoginSubHandler::ServerPackedVersion(), PackedWindowsVersion(4, 3, 3, 7));
  // Two reports in a row show that they repeat. Their content is checked, not the time between
  // them.
  for (int round = 0; round < 2; ++round) {
    const test::ScriptedMessage report = Next();
    ASSERT_EQ(report.id, Id(MessageId::CLIENT_STATUS_REPORT));
    ASSERT_EQ(report.payload.size(), 24u);
    EXPECT_EQ(report.payload[22], 255) << "no battery";
    EXPECT_EQ(report.payload[23], 0);
  }

  // The device's own messages go out on its session queue, byte for byte.
  CMessageFifo& queue = m_device->SessionQueue();
  ASSERT_TRUE(QueueDeviceStatus(queue, kIndex, DeviceStatus::CallStart));
  // 25 characters go in, but the expected payload holds the first 20 and zeros up to 52 bytes:
  // longer numbers are cut, not refused.
  ASSERT_TRUE(QueueCallerId(queue, "0123456789012345678901234"));
  ASSERT_TRUE(QueueCallerIdClear(queue));
  ASSERT_TRUE(QueueReleaseRemoteTalk(queue, kIndex));
  ASSERT_TRUE(QueueVoiceActivity(queue, 1));
  Bytes callerId(52, 0);
  std::memcpy(callerId.data(), "01234567890123456789", 20);
  // In the order queued above, as the queue must keep it. The 16-bit fields are little-endian, so
  // the status message reads index 42, then status 2.
  const struct {
    MessageId id;
    Bytes payload;
  } sent[] = {
      {MessageId::DEVICE_STATUS_INDICATION, {kIndex, 0, 2, 0}},
      {MessageId::CALLER_ID_INDICATION, callerId},
      {MessageId::CALLER_ID_CLEAR, {}},
      {MessageId::RELEASE_REMOTE_TALK_REQUEST, {0xFF, 0xFF, kIndex, 0, 1, 0}},
      {MessageId::CLIENT_VOICE_ACTIVITY_STATE_CHANGE, {1}},
  };
  for (const auto& expected : sent) {
    const test::ScriptedMessage message = NextNotReport();
    EXPECT_EQ(message.id, Id(expected.id));
    EXPECT_EQ(message.payload, expected.payload) << MessageName(Id(expected.id));
  }
}

// Walks through all three tries on a clock that moves only when told, so the five seconds can be
// checked to the millisecond without waiting for them.
TEST_F(DeviceLoginScripted, ALostLinkIsTriedAtOnceAfterFiveSecondsAndAtOnceThenTheDeviceFails) {
  CManualClock clock;
  SetProcessClock(&clock);
  // Puts the process clock back even when an ASSERT leaves the test early. It is declared after
  // clock and so destroyed before it, which leaves no pointer to a dead clock.
  struct Restore {
    ~Restore() { SetProcessClock(nullptr); }
  } restore;
  LogIn();
  // Crossbar is gone: the link ends, and every try is refused.
  m_server.Close();
  // The device looks up the port again for each try, so pointing the profile at a port without a
  // listener makes the tries fail quickly.
  ASSERT_TRUE(CDeviceRegistry(CDeviceRegistry::kProfileKey).SetDataIpPort(test::FreeTcpPort()));
  // CheckConnection is what turns a lost link into ReconnectPending, so the loss must have been
  // noticed before it is called.
  ASSERT_TRUE(test::WaitFor([&] { return !m_device->Handler().IsConnected(); }));
  m_device->CheckConnection();
  EXPECT_EQ(m_device->GetState(), SessionState::ReconnectPending);
  EXPECT_EQ(m_device->GetClientIndex(), -1);

  EXPECT_TRUE(m_device->IsReconnectDue()) << "the first try at once";
  // Unlike Login in StartLogin, this call gives the final outcome itself, with no ContinueLogin
  // afterwards.
  EXPECT_EQ(m_device->LogIn("radio7", "device"), LoginProgress::Failed);
  EXPECT_EQ(m_device->GetState(), SessionState::ReconnectPending);
  // The edge of the interval: at 4,999 ms no try is due, at 5,000 ms it is.
  clock.AdvanceMs(CSessionCore::kRetryMs - 1);
  EXPECT_FALSE(m_device->IsReconnectDue());
  clock.AdvanceMs(1);
  EXPECT_TRUE(m_device->IsReconnectDue()) << "the second 5,000 ms after the first failure";
  EXPECT_EQ(m_device->LogIn("radio7", "device"), LoginProgress::Failed);
  EXPECT_TRUE(m_device->IsReconnectDue()) << "the third at once";
  EXPECT_EQ(m_device->LogIn("radio7", "device"), LoginProgress::Failed);
  // The third failure is the last: the device leaves ReconnectPending, and a further minute on the
  // clock makes nothing due.
  EXPECT_EQ(m_device->GetState(), SessionState::Failed);
  clock.AdvanceMs(60000);
  EXPECT_FALSE(m_device->IsReconnectDue());
  EXPECT_EQ(m_device->GetErrorText(), "Unable to connect to Crossbar!");
}

// Each reason gets a new device and a new link through StartLogin, so no state carries over from
// the case before. The texts are compared character for character.
TEST_F(DeviceLoginScripted, EachRejectionShowsItsTextClosesTheLinkAndFailsTheDevice) {
  const struct {
    std::uint8_t reason;
    const char* text;
  } cases[] = {
      {1, "Provided login name and/or password is invalid!"},
      {2, "User is already logged on to the system!"},
      {3, "Software version is not compatible with Server!"},
      {4, "Login privelege has been disabled!"},
      {5, "User name can only be used with a Deskset!"},
      {6, "Login rejected!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StartLogin();
    (void)ExpectRequest();
    Send(MessageId::CLIENT_LOGIN_REJECTED, {c.reason});
    ASSERT_TRUE(test::WaitFor([&] { return m_device->ContinueLogin() == LoginProgress::Failed; }));
    EXPECT_EQ(m_device->GetState(), SessionState::Failed);
    EXPECT_EQ(m_device->GetErrorText(), c.text);
    EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
  }
}

// Before the acceptance the device has no index under which to store a record, and here the
// acceptance brings 1000, which is refused.
TEST_F(DeviceLoginScripted, AnIndexOutsideTheTablesFailsTheLoginAndRecordsBeforeTheIndexAreNotStored) {
  StartLogin();
  (void)ExpectRequest();
  tagAudioSettings early{};
  // A value to look for afterwards: codec 10 must not turn up in the tables.
  early.codec = 10;
  Send(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, AsBytes(early));
  Bytes options(sizeof(tagClientOptions), 0x33);
  Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, options);
  LoginAcceptedPayload accepted{};
  accepted.clientIndex = 1000;
  Send(MessageId::CLIENT_LOGIN_ACCEPTED, AsBytes(accepted));
  ASSERT_TRUE(test::WaitFor([&] { return m_device->ContinueLogin() == LoginProgress::Failed; }));
  EXPECT_EQ(m_device->GetErrorText(), "Login rejected!");
  EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
  // -1 means no index; the refused 1000 must not be kept.
  EXPECT_EQ(m_device->GetClientIndex(), -1);
  // The places where a record would land if the missing index were taken as 0, or 1000 were
  // clamped to 999. Without a stored record the zeroed structure keeps codec 0, which passes as
  // well.
  for (int client : {0, 999}) {
    tagAudioSettings audio{};
    (void)m_tables.GetAudioSettingsRecord(client, audio);
    EXPECT_NE(audio.codec, 10) << client;
  }
}

TEST_F(DeviceLoginScripted, SystemOptionsRewriteTheServersAndANewPrimaryEndsTheLink) {
  const std::uint32_t secondary = Ipv4FromText("10.0.0.2");
  const std::uint32_t nat = Ipv4FromText("192.0.2.1");
  const std::uint32_t natSecondary = Ipv4FromText("192.0.2.2");

  // During the login: stored, the secondary written, the link kept.
  StartLogin();
  (void)ExpectRequest();
  // Set before Accept, which sends them with its own primary values.
  m_options.secondaryServerAddress = secondary;
  m_options.secondaryServerDataPort = 1234;
  Accept();
  AnswerPathTest();
  EXPECT_EQ(ProfileText("SecondaryServerIpAddress"), "10.0.0.2");
  EXPECT_EQ(CDeviceRegistry(-1).GetSecondaryServerIpPort(), 1234u);

  // After it, the primary unchanged: only the secondary's values, the link kept.
  m_options.secondaryServerAddress = Ipv4FromText("10.0.0.3");
  m_options.secondaryServerDataPort = 1235;
  Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, AsBytes(m_options));
  // The link stays open in this case, so there is no closing to wait for; the round trip shows
  // that the options have been handled.
  RoundTrip(1);
  EXPECT_EQ(ProfileText("SecondaryServerIpAddress"), "10.0.0.3");
  EXPECT_EQ(CDeviceRegistry(-1).GetSecondaryServerIpPort(), 1235u);
  EXPECT_EQ(ProfileText("ServerIPAddress"), "127.0.0.1");
  EXPECT_TRUE(m_device->Handler().IsConnected());

  // A new data port: DataIpPort rewritten and the link closed.
  m_options.primaryServerDataPort = static_cast<std::uint16_t>(m_port + 1);
  Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, AsBytes(m_options));
  EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
  // Read as soon as the peer sees the link close, so the device has to write the registry before
  // it closes the link.
  EXPECT_EQ(CDeviceRegistry(-1).GetDataIpPort(), m_port + 1u);
  EXPECT_EQ(ProfileText("ServerIPAddress"), "127.0.0.1");
  ASSERT_TRUE(test::WaitFor([&] { return !m_device->Handler().IsConnected(); }));
  m_device->CheckConnection();
  EXPECT_EQ(m_device->GetState(), SessionState::ReconnectPending);

  // Reached through NAT: the server's NAT addresses are written.
  ASSERT_TRUE(CDeviceRegistry(-1).SetDataIpPort(m_port));
  ASSERT_TRUE(CDeviceRegistry(-1).SetServerIPAddress("127.0.0.1"));
  // Clears the secondary address and port of the first part, so that the NAT fields alone can
  // account for the secondary written below.
  m_options = {};
  StartLogin();
  (void)ExpectRequest();
  // The same address the device connected to, which marks the server as reached through NAT. The
  // secondary is then taken from its NAT field, 192.0.2.2.
  m_options.primaryServerNatAddress = Ipv4FromText("127.0.0.1");
  m_options.secondaryServerNatAddress = natSecondary;
  Accept();
  AnswerPathTest();
  EXPECT_EQ(ProfileText("SecondaryServerIpAddress"), "192.0.2.2");
  // The counterpart of the new data port above: on a NAT connection it is a changed NAT address
  // that ends the link.
  m_options.primaryServerNatAddress = nat;
  Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, AsBytes(m_options));
  EXPECT_TRUE(m_server.WaitClosed(kWaitMs));
  EXPECT_EQ(ProfileText("ServerIPAddress"), "192.0.2.1");
}

// The same kind of record is sent twice, with codec 4 before the login is complete and codec 6
// after it. Both must reach the tables, but only the second may post a restart.
TEST_F(DeviceLoginScripted, AudioSettingsAreStoredDuringTheLoginAndRestartTheAudioOnlyAfterIt) {
  StartLogin();
  (void)ExpectRequest();
  Accept();
  tagAudioSettings settings{};
  settings.codec = 4;
  Send(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, AsBytes(settings));
  // Taken before the path test is answered, so during the login: the link's
  // thread reads in order, and the client options sent after the settings
  // are stored once it has finished with them.
  tagClientOptions marker{};
  marker.bytes[0] = 1;
  Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, AsBytes(marker));
  ASSERT_TRUE(test::WaitFor([&] {
    tagClientOptions options{};
    return m_tables.GetClientOptionsRecord(kIndex, options) != 0 && options.bytes[0] == 1;
  }));
  AnswerPathTest();
  tagAudioSettings stored{};
  ASSERT_EQ(m_tables.GetAudioSettingsRecord(kIndex, stored), sizeof stored);
  EXPECT_EQ(stored.codec, 4);
  // What the test device records is looked at through Read, since it is filled in while the link's
  // messages are being handled.
  EXPECT_TRUE(m_device->Read([&] { return m_device->posted.empty(); }));

  settings.codec = 6;
  Send(MessageId::CLIENT_AUDIO_SETTINGS, AsBytes(settings));
  ASSERT_TRUE(test::WaitFor([&] { return m_device->Read([&] { return m_device->posted.size(); }) == 1u; }));
  // One post, carrying the device number 7 and not the client index 42.
  EXPECT_EQ(m_device->Read([&] { return m_device->posted[0]; }), std::make_pair(33007, std::int32_t{kDevice}));
  // Read right after the post was seen, so the new settings must be in the tables before the
  // restart is posted.
  ASSERT_EQ(m_tables.GetAudioSettingsRecord(kIndex, stored), sizeof stored);
  EXPECT_EQ(stored.codec, 6);
}

// Runs the same messages against a sound card device and a telephone device. Both refresh the row
// and note the calls, but only the telephone hangs up and dials.
TEST_F(DeviceLoginScripted, LineRequestsCallNotificationsAndRecordsReachTheDeviceAndItsKeys) {
  for (const bool telephone : {false, true}) {
    SCOPED_TRACE(telephone ? "telephone" : "sound card");
    LogIn(telephone);
    ReleaseRemoteTalkPayload release{0xFFFF, 10005, 1, 0};
    Send(MessageId::RELEASE_REMOTE_TALK_REQUEST, AsBytes(release));
    DialSequencePayload dial{};
    dial.destinationLabelId = 10042;
    // Fills all 50 places, so the device has to stop at the end of the field instead of looking
    // for a zero. The digits must arrive complete, 0 to 9 five times over.
    for (int i = 0; i < 50; ++i) dial.digits[i] = static_cast<char16_t>(u'0' + i % 10);  // no terminator
    Send(MessageId::DIAL_SEQUENCE_REQUEST, AsBytes(dial));
    // Label 10005 as two little-endian bytes: 10005 is 0x2715, sent as 15 27.
    Send(MessageId::DESKSET_CALL_NOTIFICATION_ON, {0x15, 0x27});
    Send(MessageId::DESKSET_CALL_NOTIFICATION_OFF, {0x15, 0x27});
    // By the time the marker is back, the four messages before it have been handled, so the checks
    // that expect nothing to have happened are meaningful too.
    RoundTrip(telephone ? 2 : 1);
    EXPECT_EQ(m_device->Read([&] { return m_device->rowRefreshes; }), 1);
    EXPECT_EQ(m_device->Read([&] { return m_device->hangUps; }), telephone ? 1 : 0);
    const std::vector<std::string> dialled = m_device->Read([&] { return m_device->dialled; });
    if (telephone) {
      ASSERT_EQ(dialled.size(), 1u);
      EXPECT_EQ(dialled[0], std::string("01234567890123456789012345678901234567890123456789"));
    } else {
      EXPECT_TRUE(dialled.empty());
    }
    EXPECT_EQ(m_device->Read([&] { return m_device->calls; }),
              (std::vector<std::pair<bool, int>>{{true, 10005}, {false, 10005}}));
  }

  // From here on the telephone device of the last round is still logged in; its last marker was 2,
  // hence 3 below.
  Bytes options(sizeof(tagClientOptions), 0);
  options[5] = 3;  // automatic answer after three rings
  Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, options);
  // Addressed by client index 42, but stored under the key of device 7, where the next login finds
  // the changed name and password.
  tagClientCredentials credentials{};
  credentials.index = kIndex;
  Utf8ToField("radio7b", credentials.loginName, 21);
  Utf8ToField("changed", credentials.loginPassword, 21);
  Send(MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, AsBytes(credentials));
  RoundTrip(3);
  std::uint8_t rings = 0;
  ASSERT_TRUE(m_tables.GetAutoAnswerRingCount(kIndex, rings));
  EXPECT_EQ(rings, 3);
  EXPECT_EQ(CDeviceRegistry(kDevice).GetUserName(), "radio7b");
  EXPECT_EQ(CDeviceRegistry(kDevice).GetPassword(), "changed");
}

// First come payloads that do not fit their message, then random ones. A message that is dropped
// must leave no trace in the device and must not cost it the link.
TEST_F(DeviceLoginScripted, MalformedAndRandomMessagesAreDroppedAndTheLinkLives) {
  LogIn();
  // Several sizes miss by a single byte: a release request takes 6 bytes and gets 5, a call
  // notification takes 2 and gets 1 or 3. The second debug filter has 4 bytes for each of its 300
  // entries, so its count is what rules it out. An acceptance of all ones would set the index to
  // 0x0101, 257, which the index check below would show.
  const struct {
    MessageId id;
    Bytes payload;
    std::uint16_t parameter;
  } malformed[] = {
      {MessageId::CLIENT_LOGIN_ACCEPTED, Bytes(103, 1), 0},
      {MessageId::CLIENT_DEBUG_FILTER, Bytes(8, 0), 3},
      {MessageId::CLIENT_DEBUG_FILTER, Bytes(4 * 300, 0), 300},
      {MessageId::CLIENT_STATUS_RESPONSE, Bytes(15, 0), 0},
      {MessageId::CLIENT_LOGIN_REJECTED, {}, 0},
      {MessageId::RELEASE_REMOTE_TALK_REQUEST, Bytes(5, 0), 0},
      {MessageId::DIAL_SEQUENCE_REQUEST, Bytes(101, 0x31), 0},
      {MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, Bytes(51, 0), 0},
      {MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, Bytes(99, 0), 0},
      {MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, Bytes(401, 0), 0},
      {MessageId::CONFIGURATION_DATA_CLIENT_CREDENTIALS, Bytes(85, 0), 0},
      {MessageId::DESKSET_CALL_NOTIFICATION_ON, Bytes(1, 0), 0},
      {MessageId::DESKSET_CALL_NOTIFICATION_OFF, Bytes(3, 0), 0},
  };
  for (const auto& m : malformed) Send(m.id, m.payload, m.parameter);
  Send(static_cast<MessageId>(1999), Bytes(7, 0));  // an id no one knows
  // Shows that the link still reads after the malformed messages, and that they have all been
  // passed before the checks.
  RoundTrip(1);
  EXPECT_EQ(m_device->Read([&] { return m_device->calls.size() + m_device->dialled.size(); }), 0u);
  EXPECT_EQ(m_device->GetClientIndex(), kIndex);

  // Drawn anew for each run, then printed and repeated in the failure texts, so that a failing
  // sequence can be replayed by putting the number in here.
  const unsigned seed = std::random_device{}();
  std::printf("random messages: seed %u\n", seed);
  std::mt19937 random(seed);
  // Messages that rightly end the link, such as a rejection or options naming a new primary, do
  // not belong in this list, as the last check expects the link to be up.
  const std::uint16_t ids[] = {1001, 1002, 1003, 1005, 1007, 1009, 1012, 1100, 2004, 2006, 2009, 4000, 4001, 1234};
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 129 bytes, so empty payloads occur as well.
    Bytes payload(random() % 130);
    for (auto& byte : payload) byte = static_cast<std::uint8_t>(random());
    const std::uint16_t id = ids[random() % std::size(ids)];
    // Sent directly and not through Send, so that a failure ends this test at once and names the
    // seed.
    ASSERT_TRUE(m_server.Send(Frame(id, static_cast<std::uint16_t>(random() % 4), payload))) << "seed " << seed;
  }
  // Marker 2, as 1 was used above.
  RoundTrip(2);
  EXPECT_TRUE(m_device->Handler().IsConnected()) << "seed " << seed;
}

}  // namespace
}  // namespace orun
