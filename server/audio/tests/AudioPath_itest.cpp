// The server's audio path over real UDP sockets on loopback: path test,
// address checks, reception into a client's receive ring, and a talker
// heard by a listener through the mixer and the listener's send thread.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "common/net/CIpSocket.h"
#include "server/channel/AudioPathCounters.h"
#include "server/audio/CAudioMixerThread.h"
#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/session/ControlMutexes.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::CSessionWorld;

using test::CUdpTestPeer;
using test::kLoopbackHost;
using test::WaitFor;
using CTestClient = CUdpTestPeer;  // a client's UDP socket

constexpr std::uint32_t kLoopback = kLoopbackHost;
constexpr std::uint32_t kOtherLoopback = test::kOtherLoopbackHost;
constexpr int kTalker = 1;
constexpr int kListener = 2;

class AudioPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c : {kTalker, kListener}) {
      tagAudioSettings& audio = *m_world.configuration->AudioSettings().Get(c);
      audio.framesPerPacket = 1;
      audio.jitterBufferSizeMs = 20;
      audio.packetResequencerDepth = 4;
      CClientSession& session = test::AudioSession(m_world, c);
      session.SetPeerAddress(kLoopback);  // its control link came from 127.0.0.1
    }
    m_server = std::make_unique<CAudioReceiveBufferingThread>(kLoopback, 0, m_world.sessions, 256);
    ASSERT_TRUE(m_server->Start());
    ASSERT_TRUE(WaitFor([&] { return m_server->IsReady(); }));
  }
  void TearDown() override {
    m_mixer.Stop();
    m_server.reset();  // stops the client threads it started, before the sessions go
  }
  CClientSession& Session(int c) { return *m_world.sessions.Find(c); }
  std::uint16_t ServerPort() const { return m_server->LocalPort(); }
  // The path test: true when answered with the client's own port.
  bool PathTest(CTestClient& client, int index) {
    client.SendTo(ServerPort(), {static_cast<std::uint8_t>(index), 0});
    const std::vector<std::uint8_t> answer = client.Receive(2000);
    return answer.size() == 2 && (answer[0] | answer[1] << 8) == client.Port();
  }

  test::CTraceCapture m_trace;  // from before the server starts
  CSessionWorld m_world;
  std::unique_ptr<CAudioReceiveBufferingThread> m_server;
  CAudioMixerThread m_mixer;
};

TEST_F(AudioPathTest, PathTestIsAnsweredWithThePortTheServerSaw) {
  EXPECT_EQ(m_trace.Count("Server ready for Orun connections ... 127.0.0.1:" + std::to_string(ServerPort())), 1)
      << m_trace.All();
  CTestClient client;
  ASSERT_TRUE(PathTest(client, kTalker));
  EXPECT_EQ(Session(kTalker).Audio().Port(), client.Port());
  EXPECT_EQ(Session(kTalker).Audio().Address(), kLoopback);
  EXPECT_TRUE(Session(kTalker).Audio().ThreadsRunning());
}

TEST_F(AudioPathTest, OnlyTheControlLinksAddressMayTestAndOnlyTheTestedPortMaySend) {
  CTestClient stranger(kOtherLoopback);
  stranger.SendTo(ServerPort(), {kTalker, 0});
  EXPECT_TRUE(stranger.Receive(300).empty()) << "no answer to another address";
  EXPECT_EQ(Session(kTalker).Audio().Port(), 0);

  CTestClient client;
  ASSERT_TRUE(PathTest(client, kTalker));
  CTestClient samePlaceOtherPort;
  const std::uint64_t droppedBefore = m_server->Dropped();
  samePlaceOtherPort.SendTo(ServerPort(), {kTalker, 0});                     // a second test
  samePlaceOtherPort.SendTo(ServerPort(), test::Datagram(kTalker, {1}));   // audio
  stranger.SendTo(ServerPort(), test::Datagram(kTalker, {1}));
  ASSERT_TRUE(WaitFor([&] { return m_server->Dropped() >= droppedBefore + 3; }));
  EXPECT_TRUE(samePlaceOtherPort.Receive(100).empty());
  EXPECT_EQ(Session(kTalker).Audio().Port(), client.Port()) << "the learnt address stays until the next login";
  EXPECT_EQ(Session(kTalker).Audio().DecodedBytes(), 0u);
}

// With two interfaces, a client's audio is taken only through the socket its
// path test came through: the other interface's thread would be a second
// producer on the client's receive queue. Stopping that other thread leaves
// the client's audio running.
TEST_F(AudioPathTest, AudioOnlyThroughTheSocketThePathTestCameThrough) {
  auto other = std::make_unique<CAudioReceiveBufferingThread>(kOtherLoopback, 0, m_world.sessions, 64);
  ASSERT_TRUE(other->Start());
  ASSERT_TRUE(WaitFor([&] { return other->IsReady(); }));
  CTestClient client;
  ASSERT_TRUE(PathTest(client, kTalker));
  const std::uint64_t otherBefore = AudioPathStatistics().otherSender.load();
  for (std::uint16_t id = 1; id <= 5; ++id) {
    client.SendTo(kOtherLoopback, other->LocalPort(), test::Datagram(kTalker, {id}));
  }
  ASSERT_TRUE(WaitFor([&] { return other->Dropped() >= 5; }));
  EXPECT_EQ(AudioPathStatistics().otherSender.load() - otherBefore, 5u);
  EXPECT_EQ(Session(kTalker).Audio().DecodedBytes(), 0u);

  other.reset();
  EXPECT_TRUE(Session(kTalker).Audio().ThreadsRunning()) << "its path is the other interface's";
  client.SendTo(ServerPort(), test::Datagram(kTalker, {1}));
  EXPECT_TRUE(WaitFor([&] { return Session(kTalker).Audio().DecodedBytes() > 0; }));
}

// The socket's kernel buffer (SO_RCVBUF as the kernel reports it, twice
// what was set) found among this process's descriptors by its port.
int ReceiveBufferOfUdpPort(std::uint16_t port) {
  for (int fd = 0; fd < 4096; ++fd) {
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_DGRAM) continue;
    sockaddr_in address{};
    length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ntohs(address.sin_port) != port)
      continue;
    int bytes = 0;
    length = sizeof bytes;
    return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0 ? bytes : -1;
  }
  return -1;
}

// One socket takes the audio of every client: with the 64 KB of an ordinary
// UDP socket a late wake-up of a few milliseconds lost datagrams at a
// hundred talkers. It asks for 4 MB; the system's maximum caps it.
TEST_F(AudioPathTest, TheSocketBuffersTheAudioOfEveryClient) {
  std::ifstream maximumFile("/proc/sys/net/core/rmem_max");
  long maximum = 0;
  ASSERT_TRUE(maximumFile >> maximum);
  const long expected = 2 * std::min<long>(CAudioReceiveBufferingThread::kSocketReceiveBytes, maximum);
  EXPECT_GE(ReceiveBufferOfUdpPort(ServerPort()), expected);
  EXPECT_GT(expected, 2 * kUdpReceiveBufferBytes) << "the system allows no more than an ordinary socket has";
}

TEST_F(AudioPathTest, DropsWhatIsMalformedOrForNobodyCountingEachReasonWithoutATrace) {
  CTestClient client;
  CTestClient stranger(kOtherLoopback);
  ASSERT_TRUE(PathTest(client, kTalker));
  (void)m_world.Session(9);  // a session, but nobody logged in
  AudioPathCounters& counters = AudioPathStatistics();
  struct Junk {
    std::vector<std::uint8_t> bytes;
    std::atomic<std::uint64_t>& reason;
  };
  const std::vector<Junk> junk = {
      {{1, 0, 0}, counters.badLength},  // 3-7 bytes
      {{1, 0, 0, 0, 0, 0, 0}, counters.badLength},
      {std::vector<std::uint8_t>(kMaxAudioDatagramBytes + 10, 1), counters.badLength},  // longer than any audio datagram
      {{0xE8, 0x03}, counters.unknownClient},                                          // client 1000
      {{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}, counters.unknownClient},                      // client 65535
      {{9, 0}, counters.notConnected},                                                  // not logged in
      {{10, 0}, counters.unknownClient},                                                // no session at all
  };
  std::map<const std::atomic<std::uint64_t>*, std::uint64_t> before;
  for (const Junk& j : junk) before[&j.reason] = j.reason.load();
  std::map<const std::atomic<std::uint64_t>*, std::uint64_t> sent;
  const std::uint64_t otherBefore = counters.otherSender.load();
  const std::uint64_t droppedBefore = m_server->Dropped();

  constexpr int kRounds = 5;
  test::CTraceCapture trace;
  for (int round = 1; round <= kRounds; ++round) {
    for (const Junk& j : junk) {
      client.SendTo(ServerPort(), j.bytes);
      ++sent[&j.reason];
    }
    stranger.SendTo(ServerPort(), test::Datagram(kTalker, {1}));  // audio from an address never tested
    client.SendTo(ServerPort(), {7});                             // a keep-alive is simply ignored
    // A round at a time, so the socket's receive buffer never overflows.
    const std::uint64_t dropped = droppedBefore + round * (junk.size() + 1);
    ASSERT_TRUE(WaitFor([&] { return m_server->Dropped() >= dropped; })) << "round " << round;
  }
  for (const auto& [reason, n] : sent) EXPECT_EQ(reason->load() - before[reason], n);
  EXPECT_EQ(counters.otherSender.load() - otherBefore, static_cast<std::uint64_t>(kRounds));
  EXPECT_EQ(trace.Lines().size(), 0u) << trace.All();
  EXPECT_TRUE(client.Receive(100).empty());
  EXPECT_TRUE(m_server->IsRunning()) << "nothing ends the thread";
}

TEST_F(AudioPathTest, DatagramsReachTheClientsReceiveRingInOrderAndCrcChecked) {
  CTestClient client;
  ASSERT_TRUE(PathTest(client, kTalker));
  auto corrupted = test::Datagram(kTalker, {2});
  corrupted[30] ^= 1;
  client.SendTo(ServerPort(), test::Datagram(kTalker, {1}));
  client.SendTo(ServerPort(), corrupted);
  client.SendTo(ServerPort(), test::Datagram(kTalker, {2}));
  client.SendTo(ServerPort(), test::Datagram(kTalker, {3}));
  CSessionAudio& audio = Session(kTalker).Audio();
  ASSERT_TRUE(WaitFor([&] { return audio.PacketsReceived().load() == 3; }));
  EXPECT_EQ(test::FramesIn(*audio.ReceiveRing()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(audio.StateWord(), 0u) << "the ring started playing";
  Session(kTalker).StopAudioThreads();
  EXPECT_FALSE(audio.ThreadsRunning());
}

TEST_F(AudioPathTest, ATalkerIsHeardByItsListenerAndSilenceEndsWithAStop) {
  CTestClient talker;
  CTestClient listener;
  ASSERT_TRUE(PathTest(talker, kTalker));
  ASSERT_TRUE(PathTest(listener, kListener));
  {
    // What data processing hands over: the listener hears the talker.
    const CControlMutex::CLock lock = MixerControlMutex().AcquireControl();
    Session(kListener).MixerMixSet().SetBit(kTalker);
    Session(kListener).SetMixerGain(kTalker, kNoSelectorGain);
  }
  m_mixer.Configure(&m_world.sessions, 8000, nullptr);
  ASSERT_TRUE(m_mixer.Start());

  for (std::uint16_t id = 1; id <= 10; ++id) talker.SendTo(ServerPort(), test::Datagram(kTalker, {id}));
  // Collect what the listener hears until its stream ends with a 2-byte stop.
  std::vector<int> frames;  // the first sample of each frame heard
  bool uniform = true;
  for (;;) {
    const std::vector<std::uint8_t> heard = listener.Receive(5000);
    ASSERT_FALSE(heard.empty()) << "the listener's stream neither went on nor ended";
    ASSERT_EQ(AudioClientIndexOf(heard.data()), kListener);
    if (heard.size() == 2) break;
    ASSERT_TRUE(CheckAudioDatagramCrc(const_cast<std::uint8_t*>(heard.data()), static_cast<std::uint32_t>(heard.size())).ok);
    CAudioSubPacketWalker walker(heard.data(), static_cast<std::uint32_t>(heard.size()));
    AudioSubPacket packet{};
    while (walker.Next(packet)) {
      ASSERT_EQ(packet.frameBytes, 320u);  // 20 ms at 8,000 Hz, PCM
      const auto* samples = reinterpret_cast<const std::int16_t*>(packet.frame);
      for (int i = 1; i < 160; ++i) uniform = uniform && samples[i] == samples[0];
      frames.push_back(samples[0]);
    }
  }
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), 1) << "heard from the talker's first frame on";
  EXPECT_TRUE(uniform) << "blocks and frames line up: each frame heard is one frame spoken";
  EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
  EXPECT_LE(frames.back(), 10);
  EXPECT_GT(m_mixer.Counters().cycles.load(), 0u);
}

// Path tests keep coming while the client logs out and in again, the way
// its connection thread does it: a test's start and the logout's stop never
// run at once, no test starts the audio once the logout has reset it, and
// each login's first test starts it again.
TEST_F(AudioPathTest, PathTestsDuringLogoutNeverLeaveTheAudioRunning) {
  CClientSession& session = Session(kTalker);
  std::atomic<bool> testing{true};
  std::thread client([&] {
    CTestClient peer;
    while (testing.load(std::memory_order_relaxed)) {
      peer.SendTo(ServerPort(), {kTalker, 0});
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  constexpr int kRounds = 150;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    // Every other round logs out while the login's first test may be on its
    // way, at a different moment each time.
    if (round % 2 == 0) {
      ASSERT_TRUE(WaitFor([&] { return session.Audio().ThreadsRunning(); })) << "round " << round;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(round % 9 * 40));
    }
    session.StopAudioThreads();
    session.OnDeactivated();
    session.OnLogout();
    session.ResetAfterLogout();
    EXPECT_FALSE(session.Audio().ThreadsRunning()) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // a few more tests arrive
    EXPECT_FALSE(session.Audio().ThreadsRunning()) << "round " << round;
    m_world.Connected(kTalker);
    ASSERT_TRUE(session.CreateAudioCodec(0, 8000));
  }
  testing = false;
  client.join();
}

}  // namespace
}  // namespace orun
