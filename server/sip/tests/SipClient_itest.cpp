// A SIP label as a station, end to end on loopback: the client registers
// the label with the embedded registrar, SIPp calls it or is called by it,
// and the call's RTP runs against the label's session rings.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "common/net/RtpPacket.h"
#include "server/config/CCredentialsEditor.h"
#include "server/session/CClientStatistics.h"
#include "server/session/tests/SessionTestSupport.h"
#include "server/sip/CSipClient.h"
#include "server/sip/ISipPortStatus.h"
#include "server/sip/tests/RegistrarFixture.h"
#include "server/sip/tests/SipScenarios.h"
#include "tests/support/RtpTestPeer.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr int kClient = 0;
constexpr std::uint8_t kDirectIpTrunk = 104;
constexpr int kPcma = 5;
constexpr int kFrameBytes = 160;  // 20 ms of A-law at 8 kHz

class SipClient : public test::CRegistrarFixture {
 protected:
  void SetUp() override {
    Start(false, "");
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
    ASSERT_TRUE(world.Session(kClient).AllocateAudioBuffers());
    services.configuration = &config;
    services.sessions = &world.sessions;
    services.tables = world.tables.get();
    services.statistics = &statistics;
    services.portStatus = &noTelephoneInterface;
    services.liveCount = &liveCount;
    services.stopFlag = &stopFlag;
    services.ownAddressHost = kLoopback;
    services.sipPort = port;
  }
  void TearDown() override {
    world.Session(kClient).SipClient().RequestStop();
    EXPECT_TRUE(test::WaitFor([&] { return liveCount.load() == 0; }, 10000)) << "the client ends when asked";
    test::CRegistrarFixture::TearDown();
  }
  tagSipClientOptions& Sip() { return *world.configuration->ClientOptions().Sip(kClient); }
  void LaunchAndAwaitRegistration() {
    ASSERT_NE(CSipClient::Launch(services, kClient), nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return !BindingsOf("trunk@127.0.0.1").empty(); }, 10000));
  }

  test::CSessionWorld world;
  CClientStatistics statistics;
  CNoTelephoneInterface noTelephoneInterface;
  std::atomic<int> liveCount{0};
  std::atomic<bool> stopFlag{false};
  SipClientServices services;
};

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
               port, test::FreeUdpPort(), {"-mp", std::to_string(test::FreeUdpPort())});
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

}  // namespace
}  // namespace orun
