// A SIP label as a station, end to end on loopback: the client registers
// the label with the embedded registrar, SIPp calls it or is called by it,
// and the call's RTP runs against the label's session rings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/net/RtpPacket.h"
#include "common/net/TelephoneEvent.h"
#include "common/records/RecordFields.h"
#include "server/config/CCredentialsEditor.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/tests/SessionTestSupport.h"
#include "server/sip/CSipClient.h"
#include "server/sip/CSipClients.h"
#include "server/services/ISipPortStatus.h"
#include "server/sip/tests/BaresipPeer.h"
#include "server/sip/tests/RegistrarFixture.h"
#include "server/sip/tests/SipScenarios.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/Loopback.h"
#include "tests/support/RtpTestPeer.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr int kClient = 0;
constexpr std::uint8_t kDirectIpTrunk = 104;
constexpr int kPcma = 5;
constexpr int kFrameBytes = 160;  // 20 ms of A-law at 8 kHz

// The telephone interface's side: always up, it keeps what it was told.
class CRecordingPortStatus final : public ISipPortStatus {
 public:
  bool IsTelephoneInterfaceUp() const override { return true; }
  void SetSIPPortStatus(int client, SipPortStatus status) override {
    std::lock_guard lock(m_mutex);
    if (client == kClient) m_statuses.push_back(status);
  }
  std::vector<SipPortStatus> Statuses() const {
    std::lock_guard lock(m_mutex);
    return m_statuses;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<SipPortStatus> m_statuses;
};

class SipClient : public test::CRegistrarFixture {
 protected:
  void SetUp() override {
    Start(m_authentication, "");
    ASSERT_TRUE(AddRegistrarUser("trunk", "secret-t", "Trunk"));
    CConfigurationData& config = *world.configuration;
    config.System().Options().audioMixSampleRateHz = 8000;
    world.AddClient(kClient, kDirectIpTrunk, "TRUNK");
    ASSERT_TRUE(config.InitClientOptions(kClient));
    CCredentialsEditor credentials(config);
    ASSERT_TRUE(credentials.SetClientLoginName(kClient, "trunk"));
    ASSERT_TRUE(credentials.SetClientLoginPassword(kClient, "secret-t"));
    tagAudioSettings& audio = *config.AudioSettings().Get(kClient);
    audio.codec = kPcma;
    audio.encodeSampleRateHz = 8000;
    // A port checked free with its RTCP port above it: the random one a call
    // otherwise draws can meet a port another test holds, and the call then
    // ends as it opens its audio.
    audio.rtpAudioPort = test::FreeUdpPortAnd(1);
    ASSERT_TRUE(world.Session(kClient).AllocateAudioBuffers());
    services.configuration = &config;
    services.sessions = &world.sessions;
    services.tables = world.tables.get();
    services.statistics = &statistics;
    services.portStatus = &portStatus;
    services.liveCount = &liveCount;
    services.stopFlag = &stopFlag;
    services.ownAddressHost = test::kLoopbackHost;
    services.sipPort = port;
  }
  void TearDown() override {
    world.Session(kClient).SipClient().RequestStop();
    EXPECT_TRUE(test::WaitFor([&] { return liveCount.load() == 0; }, 10000)) << "the client ends when asked";
    test::CRegistrarFixture::TearDown();
  }
  tagSipClientOptions& Sip() { return *world.configuration->ClientOptions().Sip(kClient); }
  // The label calls "callee" at a SIPp callee on registration; the callee's
  // answer names peer for the audio and it takes the BYE. Its port.
  std::uint16_t StartCallee(const test::CRtpTestPeer& peer) {
    const std::uint16_t calleePort = test::FreeUdpPort();
    Sip().outboundActivation = 1;  // on registration
    SetNarrowField(Sip().targetUserName, "callee");
    SetNarrowField(Sip().targetPrimaryHost, "127.0.0.1:" + std::to_string(calleePort));
    std::string answer = test::Response("200 OK", "", true);
    answer.replace(answer.find("m=audio [media_port] RTP/AVP 0"), 30,
                   "m=audio " + std::to_string(peer.Port()) + " RTP/AVP 8");
    m_callee = std::make_unique<test::CSippPeer>(folder.Path(), "callee");
    m_callee->Start("<recv request=\"INVITE\"/>\n" + answer + "<recv request=\"ACK\"/>\n<recv request=\"BYE\"/>\n" +
                        test::Response("200 OK", "", false),
                    port, calleePort, test::SippMediaPort());
    return calleePort;
  }
  void LaunchAndAwaitRegistration() {
    ASSERT_NE(CSipClient::Launch(services, kClient), nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return !BindingsOf("trunk@127.0.0.1").empty(); }, 10000));
  }

  test::CSessionWorld world;
  CClientStatistics statistics;
  CRecordingPortStatus portStatus;
  std::atomic<int> liveCount{0};
  std::atomic<bool> stopFlag{false};
  SipClientServices services;
  std::unique_ptr<test::CSippPeer> m_callee;
  bool m_authentication = false;  // the registrar's
};

// With the registrar's authentication on.
class SipClientAuthenticated : public SipClient {
 protected:
  SipClientAuthenticated() { m_authentication = true; }
};

// A login "desk7|auth7" registers as desk7 with auth7's credentials, and
// its calls go out as desk7 through the proxy, which asks for them too.
TEST_F(SipClientAuthenticated, RegistersASplitLoginAsItsRecordUserAndCallsAsIt) {
  ASSERT_TRUE(AddRegistrarUser("auth7", "secret-7", "Desk 7", "desk7"));
  CCredentialsEditor credentials(*world.configuration);
  ASSERT_TRUE(credentials.SetClientLoginName(kClient, "desk7|auth7"));
  ASSERT_TRUE(credentials.SetClientLoginPassword(kClient, "secret-7"));
  test::CRtpTestPeer peer;
  (void)StartCallee(peer);
  test::CTraceCapture trace;
  ASSERT_NE(CSipClient::Launch(services, kClient), nullptr);
  ASSERT_TRUE(test::WaitFor([&] { return !BindingsOf("desk7@127.0.0.1").empty(); }, 10000));
  EXPECT_TRUE(BindingsOf("auth7@127.0.0.1").empty());
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << m_callee->Log();
}

TEST_F(SipClient, AnswersACallAtOnceAndDecodesItsAudioIntoTheReceiveRing) {
  Sip().inboundActivation = 1;  // on call received
  Sip().autoAnswerDelayMs = 0;
  Sip().flags &= static_cast<std::uint8_t>(~kSipUseSdpForRtpDestination);
  test::CTraceCapture trace;
  LaunchAndAwaitRegistration();
  CClientSession& session = world.Session(kClient);
  EXPECT_TRUE(session.SipClient().IsAttached());

  std::vector<std::uint8_t> audio(50 * kFrameBytes, 0xD5);  // one second of A-law silence
  std::ofstream(folder / "speech.alaw", std::ios::binary)
      .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
  std::string invite = test::Invite("trunk", port, "carol@example.invalid", 1, false);
  invite.replace(invite.find("RTP/AVP 0"), 9, "RTP/AVP 8");  // A-law, as streamed
  test::CSippPeer caller(folder.Path(), "caller");
  caller.Start(invite +
                   "<recv response=\"100\" optional=\"true\"/>\n"
                   "<recv response=\"180\" optional=\"true\"/>\n"
                   "<recv response=\"200\" rrs=\"true\"/>\n" +
                   test::InDialogRequest("ACK", 1) +
                   "<nop><action><exec rtp_stream=\"speech.alaw,1,8\"/></action></nop>\n"
                   "<pause milliseconds=\"1500\"/>\n" +
                   test::InDialogRequest("BYE", 2) + "<recv response=\"200\"/>\n",
               port, test::FreeUdpPort(), test::SippMediaPort());
  // Data processing lets a talking client's audio in; here nobody talks, so the test does.
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << caller.Log();
  session.Audio().SetReceiveEnabled(true);
  EXPECT_TRUE(test::WaitFor([&] { return session.Audio().DecodedBytes() >= 20u * 160u; }, 10000))
      << session.Audio().DecodedBytes();
  ClientStatisticsRecord record{};
  EXPECT_TRUE(test::WaitFor([&] {
    return statistics.Copy(kClient, record) && record.clientBytesReceived >= 20u * kFrameBytes;
  })) << "payload bytes reach the statistics every second of the call";
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Deactivation") == 1; }));
  EXPECT_EQ(trace.Count("RTP Destination IP Address: <TDB from first RTP packet>"), 1);
  EXPECT_EQ(trace.Count("[TRUNK]: Setting RTP Destination from first RTP Packet"), 1);
  EXPECT_EQ(BindingsOf("trunk@127.0.0.1").size(), 1u) << "still registered, waiting for the next call";
}

// The source port our side of the call gave in its activation line.
int ActivatedRtpPort(const test::CTraceCapture& trace) {
  for (const std::string& line : trace.Lines()) {
    const auto at = line.find("RTP Source Port: ");
    if (at != std::string::npos) return std::stoi(line.substr(at + 17));
  }
  return 0;
}

// The next RTP packet at peer within timeoutMs; false when none came.
bool NextPacket(const test::CRtpTestPeer& peer, std::vector<std::uint8_t>& datagram, RtpPacketView& packet,
                int timeoutMs = 5000) {
  datagram = peer.Receive(timeoutMs);
  return !datagram.empty() && ReadRtpPacket(datagram.data(), static_cast<int>(datagram.size()), &packet);
}

// The label calls a SIPp callee on registration; the callee's answer names
// the test's RTP peer. With the description's destination the call keeps
// the line alive with empty packets until the mix has audio, which goes
// out as A-law with the marker on its first packet; without it nothing at
// all is sent until the far end's first packet shows where to send.
class SipClientCalling : public SipClient, public ::testing::WithParamInterface<bool> {};

TEST_P(SipClientCalling, SendsKeepAlivesThenTheMixToWhereTheCallLeads) {
  const bool sdpDestination = GetParam();
  test::CRtpTestPeer peer;
  Sip().flags = static_cast<std::uint8_t>(kSipSendSdpWithInviteRequest | (sdpDestination ? kSipUseSdpForRtpDestination : 0));
  Sip().rtpKeepAliveMethod = 1;
  Sip().rtpKeepAlivePayloadType = 121;
  Sip().rtpTimeoutSeconds = 0;
  const std::uint16_t calleePort = StartCallee(peer);
  test::CSippPeer& callee = *m_callee;
  test::CTraceCapture trace;
  LaunchAndAwaitRegistration();
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << callee.Log();
  EXPECT_EQ(trace.Count("[TRUNK]: SIP Invite Session initiated ... SIP Target URI: sip:callee@127.0.0.1:" +
                        std::to_string(calleePort)), 1);

  std::vector<std::uint8_t> datagram;
  RtpPacketView packet;
  if (!sdpDestination) {
    EXPECT_TRUE(peer.Receive(500).empty()) << "nothing before the far end's first packet";
    const std::uint8_t first[12 + kFrameBytes] = {0x80, 8, 0, 1, 0, 0, 0, 160, 0x12, 0x34, 0x56, 0x78};
    peer.Send(static_cast<std::uint16_t>(ActivatedRtpPort(trace)), std::vector<std::uint8_t>(first, first + sizeof first));
  }
  ASSERT_TRUE(NextPacket(peer, datagram, packet));
  EXPECT_EQ(packet.payloadType, 121) << "a keep-alive";
  EXPECT_EQ(packet.payloadBytes, 0);

  // The mixer's part: a quarter of a second of a tone into the send ring.
  CPacketRingBuffer& ring = *world.Session(kClient).Audio().SendRing();
  std::vector<std::int16_t> tone(2000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 20 < 10) ? 8000 : -8000);
  ASSERT_TRUE(ring.Write(tone.data(), static_cast<std::uint32_t>(tone.size() * 2)));
  ring.StartOutput();
  for (int keepAlives = 0; packet.payloadType == 121 && keepAlives < 10; ++keepAlives)
    ASSERT_TRUE(NextPacket(peer, datagram, packet));
  EXPECT_EQ(packet.payloadType, 8);
  EXPECT_TRUE(packet.marker) << "the first packet after silence";
  EXPECT_EQ(packet.payloadBytes, kFrameBytes);
  const std::uint32_t timestamp = packet.timestamp;
  ASSERT_TRUE(NextPacket(peer, datagram, packet));
  EXPECT_FALSE(packet.marker);
  EXPECT_EQ(packet.timestamp, timestamp + kFrameBytes);

  world.Session(kClient).SipClient().RequestStop();
  EXPECT_EQ(callee.Wait(), 0) << "the stop ends the call with a BYE\n" << callee.Log();
}

// An RTP packet of the test peer: payload type, marker, sequence, timestamp.
std::vector<std::uint8_t> PeerPacket(std::uint8_t payloadType, bool marker, std::uint16_t sequence,
                                     std::uint32_t timestamp, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> packet = {0x80,
                                      static_cast<std::uint8_t>(payloadType | (marker ? 0x80 : 0)),
                                      static_cast<std::uint8_t>(sequence >> 8),
                                      static_cast<std::uint8_t>(sequence),
                                      static_cast<std::uint8_t>(timestamp >> 24),
                                      static_cast<std::uint8_t>(timestamp >> 16),
                                      static_cast<std::uint8_t>(timestamp >> 8),
                                      static_cast<std::uint8_t>(timestamp),
                                      0x12, 0x34, 0x56, 0x78};
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// A key press as a telephone does it: a start, an update and three ends.
void PressKey(const test::CRtpTestPeer& peer, std::uint16_t toPort, std::uint8_t key, std::uint16_t& sequence,
              std::uint32_t& timestamp) {
  for (int i = 0; i < 5; ++i) {
    TelephoneEvent event;
    event.event = key;
    event.end = i >= 2;
    event.volume = 10;
    event.duration = static_cast<std::uint16_t>(160 * (i + 1));
    std::vector<std::uint8_t> payload(4);
    WriteTelephoneEvent(event, payload.data());
    peer.Send(toPort, PeerPacket(101, i == 0, sequence++, timestamp, payload));
  }
  timestamp += 1600;
}

// A call whose offer names the test peer, with telephone events under 101.
std::string InviteToPeer(std::uint16_t serverPort, std::uint16_t peerPort) {
  std::string invite = test::Invite("trunk", serverPort, "carol@example.invalid", 1, false);
  invite.replace(invite.find("m=audio [media_port] RTP/AVP 0"), 30,
                 "m=audio " + std::to_string(peerPort) + " RTP/AVP 8 101\na=rtpmap:101 telephone-event/8000");
  return invite;
}

// A caller whose offer names the test peer, which our side's BYE ends.
std::string CallerToPeer(std::uint16_t serverPort, std::uint16_t peerPort) {
  return InviteToPeer(serverPort, peerPort) +
         "<recv response=\"100\" optional=\"true\"/>\n"
         "<recv response=\"180\" optional=\"true\"/>\n"
         "<recv response=\"200\" rrs=\"true\"/>\n" +
         test::InDialogRequest("ACK", 1) + "<recv request=\"BYE\"/>\n" + test::Response("200 OK", "", false);
}

// A far end that sends a payload type the call did not agree on sends it in
// every packet: one line for the lot, with the count, not one per packet.
TEST_F(SipClient, TracesAnUnexpectedPayloadTypeOncePerIntervalWithItsCount) {
  Sip().inboundActivation = 1;
  Sip().autoAnswerDelayMs = 0;
  Sip().rtpKeepAliveMethod = 0;
  Sip().rtpTimeoutSeconds = 0;
  test::CRtpTestPeer peer;
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  LaunchAndAwaitRegistration();
  test::CSippPeer caller(folder.Path(), "caller");
  caller.Start(CallerToPeer(port, peer.Port()), port, test::FreeUdpPort(), {});
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << caller.Log();
  const auto ourPort = static_cast<std::uint16_t>(ActivatedRtpPort(trace));
  const std::vector<std::uint8_t> payload(kFrameBytes, 0xD5);
  // Paced, so the socket's buffer holds them all.
  std::uint16_t sequence = 1;
  for (; sequence <= 100; ++sequence) {
    peer.Send(ourPort, PeerPacket(96, sequence == 1, sequence, sequence * 160u, payload));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Then audio of the call's own type until it is counted: the packets
  // before it were all read by then.
  ClientStatisticsRecord record{};
  ASSERT_TRUE(test::WaitFor([&] {
    peer.Send(ourPort, PeerPacket(8, false, sequence, sequence * 160u, payload));
    ++sequence;
    return statistics.Copy(kClient, record) && record.clientBytesReceived > 0;
  })) << "the call's own packets arrived";
  EXPECT_EQ(trace.Count("ERROR: Unexpected payload type: 96 (Packet Length: 160) ... Occurrences: 1"), 1);
  EXPECT_EQ(trace.Count("Unexpected payload type"), 1);
  world.Session(kClient).SipClient().RequestStop();
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
}

TEST_F(SipClient, TakesTheFarEndsDigitsAsSelectorsAndSendsTheDialStringAsEvents) {
  Sip().inboundActivation = 1;
  Sip().autoAnswerDelayMs = 0;
  Sip().rtpKeepAliveMethod = 0;
  Sip().rtpTimeoutSeconds = 0;
  const std::int16_t alpha = world.AddClient(1, 10, "ALPHA");
  const std::int16_t bravo = world.AddClient(2, 10, "BRAVO");
  const std::int16_t charlie = world.AddClient(3, 10, "CHARLIE");
  tagSelectorAssignments& selectors = *world.configuration->SelectorAssignments().Get(kClient);
  selectors.selectorCount = 3;
  selectors.entries[0] = {alpha, kSelectorTalk, 0, 0, 0, {}};
  selectors.entries[1] = {bravo, kSelectorListen, 0, 0, 0, {}};
  selectors.entries[2] = {charlie, kSelectorTalkListen, 0, 0, 0, {}};
  test::CRtpTestPeer peer;
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  LaunchAndAwaitRegistration();
  test::CSippPeer caller(folder.Path(), "caller");
  caller.Start(CallerToPeer(port, peer.Port()), port, test::FreeUdpPort(), {});
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << caller.Log();
  const auto ourPort = static_cast<std::uint16_t>(ActivatedRtpPort(trace));
  CClientSession& session = world.Session(kClient);
  const auto bit = [](std::int16_t label) { return static_cast<std::uint16_t>(label - kFirstLabelId); };

  std::uint16_t sequence = 1;
  std::uint32_t timestamp = 1000;
  PressKey(peer, ourPort, 3, sequence, timestamp);
  EXPECT_TRUE(test::WaitFor([&] {
    return session.Requests().TalkRequests().TestBit(bit(charlie)) &&
           session.Requests().ListenRequests().TestBit(bit(charlie));
  })) << "3: the talk and listen of selector 3";
  EXPECT_TRUE(test::WaitFor([&] { return trace.Count("Detected DTMF Event: ") == 1; }))
      << "one press for three end packets";
  PressKey(peer, ourPort, 1, sequence, timestamp);
  EXPECT_TRUE(test::WaitFor([&] {
    return session.Requests().TalkRequests().TestBit(bit(alpha)) &&
           !session.Requests().TalkRequests().TestBit(bit(charlie)) &&
           !session.Requests().ListenRequests().TestBit(bit(charlie));
  })) << "1: selector 3 released, selector 1 talks";
  PressKey(peer, ourPort, 0, sequence, timestamp);
  EXPECT_TRUE(test::WaitFor([&] { return !session.Requests().TalkRequests().TestBit(bit(alpha)); }))
      << "0 only releases";

  // The operator's dial string goes out as the event of each digit.
  session.SetDialString("7");
  std::vector<std::uint8_t> datagram;
  RtpPacketView packet;
  int packets = 0;
  int ends = 0;
  std::uint32_t eventTimestamp = 0;
  while (ends < 3 && NextPacket(peer, datagram, packet)) {
    ASSERT_EQ(packet.payloadType, 101);
    TelephoneEvent event;
    ASSERT_TRUE(ReadTelephoneEvent(packet.payload, packet.payloadBytes, &event));
    EXPECT_EQ(event.event, 7);
    if (packets++ == 0) eventTimestamp = packet.timestamp;
    EXPECT_EQ(packet.timestamp, eventTimestamp) << "one timestamp for the whole digit";
    EXPECT_EQ(packet.marker, packets <= 3);
    ends += event.end;
  }
  EXPECT_EQ(packets, 10);
  EXPECT_EQ(ends, 3);
  EXPECT_TRUE(session.DialString().empty());
  EXPECT_EQ(trace.Count("Detected DTMF Event: "), 3) << "repeated end packets are no new presses";
  session.SipClient().RequestStop();
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
}

// How a label takes an incoming call, by its inbound activation.
struct InboundCase {
  const char* name;
  // Low nibble: 0 disabled, 1 on call received, 2 on talk selector; high
  // nibble: the deactivation (2 on the talk selector, the default's).
  std::uint8_t activation;
  std::uint16_t autoAnswerDelayMs;
  // TalksFirst: an operator's talk asks the label for a call it has nowhere
  // to place (no target) before the call comes in.
  enum class Operator { None, Talks, Disconnects, TalksFirst } action;
  int finalCode;
  bool rings;
};

class SipClientInbound : public SipClient, public ::testing::WithParamInterface<InboundCase> {};

TEST_P(SipClientInbound, TakesAnIncomingCallAsItsActivationSays) {
  const InboundCase& c = GetParam();
  Sip().inboundActivation = c.activation;
  Sip().autoAnswerDelayMs = c.autoAnswerDelayMs;
  Sip().outboundActivation = 0x22;  // on the talk selector
  const std::int16_t panel = world.AddClient(1, 10, "DESK");
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  LaunchAndAwaitRegistration();
  if (c.action == InboundCase::Operator::TalksFirst) {
    world.Session(kClient).SetInterfaceActivationRequest(panel, true);
    // The client wakes and looks for a target: there is none, so no call goes out.
    EXPECT_FALSE(test::WaitFor([&] { return trace.Count("SIP Invite Session") > 0; }, 300));
  }
  const std::string code = std::to_string(c.finalCode);
  std::string scenario = test::Invite("trunk", port, "carol@example.invalid", 1, false) +
                         "<recv response=\"100\" optional=\"true\"/>\n" +
                         (c.rings ? "<recv response=\"180\"/>\n" : "<recv response=\"180\" optional=\"true\"/>\n");
  if (c.finalCode == 200) {
    // The label ends the call once the test has seen it up.
    scenario += "<recv response=\"200\" rrs=\"true\"/>\n" + test::InDialogRequest("ACK", 1) +
                "<recv request=\"BYE\"/>\n" + test::Response("200 OK", "", false);
  } else {
    scenario += "<recv response=\"" + code + "\"/>\n"
                "<send><![CDATA[\nACK sip:trunk@127.0.0.1:" + std::to_string(port) + " SIP/2.0\n"
                "[last_Via:]\n"
                "From: <sip:carol@example.invalid>;tag=[pid]caller[call_number]\n"
                "[last_To:]\n"
                "Call-ID: [call_id]\n"
                "CSeq: 1 ACK\n"
                "Max-Forwards: 70\n"
                "Content-Length: 0\n\n]]></send>\n";
  }
  test::CSippPeer caller(folder.Path(), "caller");
  const auto start = std::chrono::steady_clock::now();
  caller.Start(scenario, port, test::FreeUdpPort(), test::SippMediaPort());
  if (c.action == InboundCase::Operator::Talks || c.action == InboundCase::Operator::Disconnects) {
    ASSERT_TRUE(test::WaitFor([&] { return trace.Count("trunk : Sending 180 response.") == 1; }, 10000)) << caller.Log();
    // The client waits while it rings; the operator's act ends the wait.
    EXPECT_FALSE(test::WaitFor([&] { return trace.Count("SIP Client Session Activation") > 0; }, 300));
    if (c.action == InboundCase::Operator::Talks) world.Session(kClient).SetInterfaceActivationRequest(panel, true);
    else world.Session(kClient).RequestDisconnect();
  }
  if (c.finalCode == 200) {
    // The client sees the answered call on its own thread, whenever a busy machine runs it.
    ASSERT_TRUE(test::WaitFor([&] { return trace.Count("SIP Client Session Activation") == 1; }, 10000))
        << caller.Log();
    // A call the label ended at once would end within this wait.
    EXPECT_FALSE(test::WaitFor([&] { return trace.Count("SIP Client Session Deactivation") > 0; }, 300));
    world.Session(kClient).SipClient().RequestEndSession();
  }
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
  EXPECT_EQ(trace.Count("SIP Client Session Activation"), c.finalCode == 200 ? 1 : 0);
  if (c.rings) {
    // The telephone interface hears of the ringing line and, at the end, of its idle line.
    ASSERT_TRUE(test::WaitFor([&] {
      const std::vector<SipPortStatus> told = portStatus.Statuses();
      return told.size() >= 2 && told.back() == SipPortStatus::Idle;
    }));
    EXPECT_EQ(portStatus.Statuses().front(), SipPortStatus::Ringing);
  }
  if (c.autoAnswerDelayMs != 0) {
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.autoAnswerDelayMs));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SipClientInbound,
    ::testing::Values(InboundCase{"AnsweredInTheFirstAnswer", 1, 0, InboundCase::Operator::None, 200, false},
                      InboundCase{"AnsweredAfterItsDelay", 1, 700, InboundCase::Operator::None, 200, true},
                      InboundCase{"AnsweredByTheTalkSelector", 0x22, 0, InboundCase::Operator::Talks, 200, true},
                      InboundCase{"AnsweredAtOnceWhileATalkAsksForACall", 1, 0, InboundCase::Operator::TalksFirst, 200,
                                  false},
                      InboundCase{"RefusedByADisconnectWhileRinging", 0x22, 0, InboundCase::Operator::Disconnects, 486,
                                  true},
                      InboundCase{"RefusedWhenDisabled", 0, 0, InboundCase::Operator::None, 403, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SipClient, RegisteredTrunkMovesToItsSecondaryHostAfterARefusal) {
  // The registrar serves the domain 127.0.0.1 only: the primary host's
  // REGISTER is refused (403), the secondary's taken.
  world.configuration->SetClientType(world.configuration->GetLabelId(kSystemLocal, 0, kKindClient, kClient), 105);
  SetNarrowField(Sip().targetPrimaryHost, "elsewhere.invalid");
  SetNarrowField(Sip().targetSecondaryHost, "127.0.0.1");
  Sip().sipServerAddress = 0x0100007F;  // 127.0.0.1, first byte lowest
  Sip().sipServerPort = port;
  Sip().stunServerAddress = 0;
  Sip().registrationExpirationSeconds = 60;
  services.registrationRetryMs = 300;
  test::CTraceCapture trace;
  ASSERT_NE(CSipClient::Launch(services, kClient), nullptr);
  EXPECT_TRUE(test::WaitFor([&] {
    return trace.Count("[TRUNK]: SIP Registered Trunk ready for session activation ... Address of Record: "
                       "trunk@127.0.0.1") == 1;
  }, 10000));
  EXPECT_EQ(BindingsOf("trunk@127.0.0.1").size(), 1u);
  EXPECT_EQ(trace.Count("[TRUNK]: SIP Registration failed ... Response code: 403"), 1);
  EXPECT_EQ(trace.Count("SIP Host Name: elsewhere.invalid, Proxy IP Address: 127.0.0.1"), 1);
  EXPECT_EQ(trace.Count("SIP Host Name: 127.0.0.1, Proxy IP Address: 127.0.0.1"), 1);
  ClientStatisticsRecord record{};
  ASSERT_TRUE(statistics.Copy(kClient, record));
  EXPECT_EQ(record.addressNet, 0x0100007Fu) << "the registrar's address as the client's";
}

TEST_F(SipClient, EndsTheCallWhenRtpStopsButNotWhileDamagedDatagramsCome) {
  test::CRtpTestPeer peer;
  Sip().flags = kSipSendSdpWithInviteRequest | kSipUseSdpForRtpDestination;
  Sip().rtpKeepAliveMethod = 0;
  Sip().rtpTimeoutSeconds = 1;
  StartCallee(peer);
  test::CTraceCapture trace;
  LaunchAndAwaitRegistration();
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << m_callee->Log();
  const auto ourPort = static_cast<std::uint16_t>(ActivatedRtpPort(trace));
  // Two time-outs of damaged datagrams (no RTP version 2) keep the call.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  while (std::chrono::steady_clock::now() < end) {
    peer.Send(ourPort, {0x00, 0x01, 0x02});
    (void)peer.Receive(200);
  }
  EXPECT_EQ(trace.Count("SIP session terminated due to no RTP packets"), 0);
  EXPECT_EQ(m_callee->Wait(), 0) << "a second without them ends the call with a BYE\n" << m_callee->Log();
  EXPECT_TRUE(test::WaitFor([&] {
    return trace.Count("[TRUNK]: SIP session terminated due to no RTP packets ... RTP Timeout: 1") == 1;
  }));
}

// Zero crossings of 16-bit samples: twice the frequency of a tone per second.
int ZeroCrossings(const std::int16_t* samples, std::size_t count) {
  int crossings = 0;
  for (std::size_t i = 1; i < count; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return crossings;
}

// baresip calls the label through the registrar with its 440 Hz sine; it
// records what it hears, which is a 1 kHz tone the test puts where the
// mixer would.
TEST_F(SipClient, CarriesAudioBothWaysWithBaresip) {
  Sip().inboundActivation = 1;
  Sip().autoAnswerDelayMs = 0;
  test::CTraceCapture trace;
  LaunchAndAwaitRegistration();
  const std::uint16_t mediaPort = test::FreeUdpPort();
  test::CBaresipPeer baresip;
  baresip.Start(folder.Path(), {"<sip:carol@127.0.0.1>;regint=0;audio_codecs=PCMA",
                                          {"/dial sip:trunk@127.0.0.1:" + std::to_string(port)},
                                          "module sndfile.so\nsnd_path " + folder.Path() + "baresip" +
                                              "\nnet_interface 127.0.0.1\nrtp_ports " + std::to_string(mediaPort) +
                                              "-" + std::to_string(mediaPort + 100) + "\n"});
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << baresip.LogTail();
  CClientSession& session = world.Session(kClient);
  session.Audio().SetReceiveEnabled(true);  // data processing's part when someone listens

  // A second of what baresip says, while a 1 kHz tone goes its way.
  CPacketRingBuffer& receive = *session.Audio().ReceiveRing();
  CPacketRingBuffer& send = *session.Audio().SendRing();
  std::vector<std::int16_t> tone(160);  // 20 ms at 8 kHz
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 8 < 4) ? 8000 : -8000);
  std::vector<std::int16_t> heard;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (heard.size() < 8000 && std::chrono::steady_clock::now() < end) {
    if (send.GetFillLevel() < 1600) {
      (void)send.Write(tone.data(), static_cast<std::uint32_t>(tone.size() * 2));
      send.StartOutput();
    }
    std::int16_t block[160];
    std::uint32_t got = sizeof block;
    receive.Read(block, got);
    heard.insert(heard.end(), block, block + got / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(heard.size(), 8000u) << session.Audio().DecodedBytes() << " bytes decoded\n" << baresip.LogTail();
  EXPECT_NEAR(ZeroCrossings(heard.data() + 4000, 4000), 440, 30) << "half a second of 440 Hz";

  session.RequestDisconnect();  // the call ends with a BYE; baresip closes its recording
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Deactivation") == 1; }));
  baresip.Stop();
  std::string recording;
  for (const auto& entry : std::filesystem::directory_iterator(baresip.Home()))
    if (entry.path().string().find("dec.wav") != std::string::npos) recording = entry.path();
  ASSERT_FALSE(recording.empty()) << baresip.LogTail();
  std::ifstream in(recording, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u + 8000u);
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.data() + 44);
  const std::size_t count = (bytes.size() - 44) / 2;
  // Half a second from the middle of the recording: the 1 kHz tone.
  EXPECT_NEAR(ZeroCrossings(samples + count / 2 - 2000, 4000), 1000, 60);
}

// The label's talk selector places a call to a SIPp callee that rings; the
// talk released before the answer abandons it (CANCEL).
TEST_F(SipClient, AbandonsACallPlacedByTheTalkSelectorWhenTheTalkIsReleasedFirst) {
  const std::uint16_t calleePort = test::FreeUdpPort();
  Sip().outboundActivation = 0x22;  // placed and ended by the talk selector, the default
  SetNarrowField(Sip().targetUserName, "callee");
  SetNarrowField(Sip().targetPrimaryHost, "127.0.0.1:" + std::to_string(calleePort));
  const std::int16_t panel = world.AddClient(1, 10, "DESK");
  test::CSippPeer callee(folder.Path(), "callee");
  callee.Start(test::CancelledCallee(), port, calleePort, {});
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  LaunchAndAwaitRegistration();
  CClientSession& session = world.Session(kClient);
  session.SetInterfaceActivationRequest(panel, true);
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("ClientInviteSession-onNewSession") == 1; }, 10000));
  session.SetInterfaceActivationRequest(panel, false);
  EXPECT_EQ(callee.Wait(), 0) << callee.Log();
  EXPECT_EQ(trace.Count("SIP Client Session Activation"), 0);
}

TEST_F(SipClient, ReportsACallTheFarEndRefuses) {
  const std::uint16_t calleePort = test::FreeUdpPort();
  Sip().outboundActivation = 1;  // on registration
  SetNarrowField(Sip().targetUserName, "callee");
  SetNarrowField(Sip().targetPrimaryHost, "127.0.0.1:" + std::to_string(calleePort));
  test::CSippPeer callee(folder.Path(), "callee");
  callee.Start("<recv request=\"INVITE\"/>\n" + test::Response("486 Busy Here", "", false) +
                   "<recv request=\"ACK\"/>\n",
               port, calleePort, {});
  test::CTraceCapture trace;
  LaunchAndAwaitRegistration();
  EXPECT_EQ(callee.Wait(), 0) << callee.Log();
  EXPECT_TRUE(test::WaitFor([&] {
    return trace.Count("[TRUNK]: SIP Invite Session failed ... Response code: 486, Reason: Busy Here") == 1;
  }));
}

TEST_F(SipClient, StartsAndStopsThroughTheConnectionThreadsTable) {
  CSipClients clients(services);
  CClientSession& session = world.Session(kClient);
  EXPECT_FALSE(clients.EndSession(kClient)) << "no client yet";
  clients.StartTrunkClient(kClient);
  ASSERT_TRUE(test::WaitFor([&] { return !BindingsOf("trunk@127.0.0.1").empty(); }, 10000));
  EXPECT_TRUE(clients.EndSession(kClient));
  clients.StopSipClient(kClient);
  EXPECT_FALSE(session.SipClient().IsAttached()) << "the stop returns once the client has left";
  EXPECT_TRUE(test::WaitFor([&] { return liveCount.load() == 0 && BindingsOf("trunk@127.0.0.1").empty(); }))
      << "its registration removed";

  clients.StartTrunkClient(kClient);
  ASSERT_TRUE(test::WaitFor([&] { return !BindingsOf("trunk@127.0.0.1").empty(); }, 10000));
  EXPECT_TRUE(clients.StopAllSipClients());
  EXPECT_EQ(liveCount.load(), 0);
  EXPECT_FALSE(stopFlag.load()) << "clients may start again";
}

// An automatically answered call with an access code lets the caller's
// audio in only once the code is keyed in; "*" counts as a key.
TEST_F(SipClient, LetsAudioInOnlyAfterTheAccessCode) {
  Sip().inboundActivation = 1;
  Sip().autoAnswerDelayMs = 0;
  Sip().rtpTimeoutSeconds = 0;
  SetNarrowField(Sip().autoAnswerAccessCode, "4*2");
  test::CRtpTestPeer peer;
  test::CTraceCapture trace;
  test::CAllTracesOn allTraces;
  LaunchAndAwaitRegistration();
  test::CSippPeer caller(folder.Path(), "caller");
  caller.Start(CallerToPeer(port, peer.Port()), port, test::FreeUdpPort(), {});
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << caller.Log();
  const auto ourPort = static_cast<std::uint16_t>(ActivatedRtpPort(trace));
  CClientSession& session = world.Session(kClient);
  session.Audio().SetReceiveEnabled(true);  // as when someone listens
  std::uint16_t sequence = 1;
  std::uint32_t timestamp = 1000;
  const std::vector<std::uint8_t> frame(kFrameBytes, 0xD5);
  const auto speak = [&] {
    for (int i = 0; i < 5; ++i) {
      peer.Send(ourPort, PeerPacket(8, false, sequence++, timestamp, frame));
      timestamp += kFrameBytes;
    }
  };
  speak();
  PressKey(peer, ourPort, 4, sequence, timestamp);
  PressKey(peer, ourPort, 10, sequence, timestamp);  // "*"
  // Packets are read in order: once the "*" is seen, the audio before it was read, and dropped.
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Detected DTMF Event: 10") == 1; }));
  EXPECT_EQ(session.Audio().DecodedBytes(), 0u) << "nothing before the code is complete";
  PressKey(peer, ourPort, 2, sequence, timestamp);
  EXPECT_TRUE(test::WaitFor([&] {
    speak();
    return session.Audio().DecodedBytes() > 0;
  })) << "the caller is heard once the code is in";
  session.SipClient().RequestStop();
  EXPECT_EQ(caller.Wait(), 0) << caller.Log();
}

// While the far end streams, our frames go out in the passes that read its
// packets: every frame of the mix still goes once, in order, its timestamp
// one frame on from the last, the marker on the first only.
TEST_F(SipClient, SendsEveryFrameOfTheMixOnceWhileTheFarEndStreams) {
  test::CRtpTestPeer peer;
  Sip().flags = static_cast<std::uint8_t>(kSipSendSdpWithInviteRequest | kSipUseSdpForRtpDestination);
  Sip().rtpKeepAliveMethod = 1;
  Sip().rtpKeepAlivePayloadType = 121;
  Sip().rtpTimeoutSeconds = 0;
  (void)StartCallee(peer);
  test::CTraceCapture trace;
  LaunchAndAwaitRegistration();
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("[TRUNK]: SIP Client Session Activation") == 1; }, 10000))
      << m_callee->Log();
  const auto ourPort = static_cast<std::uint16_t>(ActivatedRtpPort(trace));
  std::atomic<bool> streaming{true};
  std::thread farEnd([&] {
    const std::vector<std::uint8_t> frame(kFrameBytes, 0xD5);
    auto next = std::chrono::steady_clock::now();
    for (std::uint16_t sequence = 1; streaming.load(); ++sequence) {
      peer.Send(ourPort, PeerPacket(8, sequence == 1, sequence, sequence * 160u, frame));
      next += std::chrono::milliseconds(20);
      std::this_thread::sleep_until(next);
    }
  });
  // Half a second of the far end's packets first, so the frames follow them.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  constexpr int kFrames = 20;
  CPacketRingBuffer& ring = *world.Session(kClient).Audio().SendRing();
  std::vector<std::int16_t> tone(kFrames * kFrameBytes);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 20 < 10) ? 8000 : -8000);
  ASSERT_TRUE(ring.Write(tone.data(), static_cast<std::uint32_t>(tone.size() * 2)));
  ring.StartOutput();
  std::vector<RtpPacketView> audio;  // headers only: the payloads are not kept
  std::vector<std::uint8_t> datagram;
  RtpPacketView packet;
  while (audio.size() < kFrames + 1 && NextPacket(peer, datagram, packet, audio.size() == kFrames ? 300 : 5000)) {
    if (packet.payloadType == 121) continue;
    audio.push_back(packet);
  }
  streaming = false;
  farEnd.join();
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kFrames)) << "each frame once, nothing more";
  for (std::size_t i = 0; i < audio.size(); ++i) {
    EXPECT_EQ(audio[i].payloadType, 8);
    EXPECT_EQ(audio[i].payloadBytes, kFrameBytes);
    EXPECT_EQ(audio[i].marker, i == 0) << i;
    if (i == 0) continue;
    EXPECT_EQ(audio[i].timestamp, audio[i - 1].timestamp + kFrameBytes) << i;
    EXPECT_EQ(static_cast<std::uint16_t>(audio[i].sequence), static_cast<std::uint16_t>(audio[i - 1].sequence + 1)) << i;
  }
  world.Session(kClient).SipClient().RequestStop();
  EXPECT_EQ(m_callee->Wait(), 0) << m_callee->Log();
}

INSTANTIATE_TEST_SUITE_P(Destination, SipClientCalling, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "FromTheAnswer" : "FromTheFirstPacket"; });

}  // namespace
}  // namespace orun
