// Listeners of one mix encoded once: the real mixer writes the listeners'
// send rings and notes its groups, the send workers encode and send to UDP
// sockets on loopback. Listeners hearing the same sources get the same
// Opus bytes from one encoding; a listener whose sources change goes on
// with an encoding of its own that a decoder follows; PCM and enciphered
// streams are never shared.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/CIpSocket.h"
#include "server/channel/AudioPathCounters.h"
#include "server/audio/CAudioMixer.h"
#include "server/audio/CAudioSendWorkers.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "tests/support/UdpTestPeer.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

constexpr std::uint32_t kRateHz = 48000;
constexpr int kBlock = 240;        // 5 ms
constexpr int kFrameSamples = 960;  // 20 ms
constexpr int kTalkerA = 1;
constexpr int kTalkerB = 2;
constexpr double kToneAHz = 400;
constexpr double kToneBHz = 1000;

using Payloads = std::vector<std::vector<std::uint8_t>>;

struct FrameCounts {
  std::uint64_t encoded;
  std::uint64_t shared;
};

FrameCounts CountsNow() {
  const AudioPathCounters& c = AudioPathStatistics();
  return {c.encodedFrames.load(), c.sharedFrames.load()};
}

// The strength of hz in samples (Goertzel), relative to full scale.
double Strength(const std::vector<std::int16_t>& samples, double hz) {
  const double k = 2 * std::cos(2 * M_PI * hz / kRateHz);
  double s1 = 0, s2 = 0;
  for (std::int16_t x : samples) {
    const double s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / (samples.size() / 2.0) / 32768.0;
}

// Sample n of a talker's tone (each talker's stream counts from cycle 0).
std::int16_t ToneSample(double hz, int n) { return static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * hz * n / kRateHz)); }

class SharedEncoding : public ::testing::Test {
 protected:
  SharedEncoding() {
    EXPECT_EQ(server.OpenUdp(test::kLoopbackHost, 0, 0, 0), 0);
    for (int talker : {kTalkerA, kTalkerB}) test::AudioSession(world, talker, kRateHz);
    mixer.SetSendGroups(&workers.Groups());
    workers.Start(world.sessions);
  }
  ~SharedEncoding() override {
    workers.Stop();
    for (auto& [client, peer] : peers) world.sessions.Find(client)->StopAudioThreads();
  }

  // A listener with its own UDP peer, one frame per datagram.
  void AddListener(int client, int codec = kAudioCodecOpus20Ms, std::uint8_t encryption = 0) {
    world.configuration->AudioSettings().Get(client)->framesPerPacket = 1;
    world.configuration->AudioSettings().Get(client)->encryptionMethod = encryption;
    CClientSession& session = test::AudioSession(world, client, kRateHz);
    ASSERT_TRUE(session.CreateAudioCodec(codec, kRateHz));
    peers[client] = std::make_unique<test::CUdpTestPeer>();
    ASSERT_TRUE(session.StartAudioThreads(test::kLoopbackHost, peers[client]->Port(), server));
  }
  void Hear(int listener, std::initializer_list<int> talkers) {
    CClientSession& session = *world.sessions.Find(listener);
    session.MixerMixSet().SetAll(false);
    for (int talker : talkers) {
      session.MixerMixSet().SetBit(static_cast<std::uint16_t>(talker));
      session.SetMixerGain(talker, kNoSelectorGain);
    }
    test::HandOverToMixer(world);
  }
  // cycles mixer cycles of both talkers' tones, each followed by the send
  // workers' tick, as the mixer thread runs them.
  void Run(int cycles) {
    for (int c = 0; c < cycles; ++c) {
      Talk(kTalkerA, kToneAHz);
      Talk(kTalkerB, kToneBHz);
      const MixCycleResult result = mixer.RunCycle(world.sessions, nullptr);
      workers.Tick(result.outputTransfers != 0);
      ASSERT_TRUE(test::WaitFor([&] { return workers.IsIdle(); }));
      ++m_cycles;
    }
  }
  // The audio payloads the listener received so far, in order.
  Payloads Received(int listener) {
    Payloads& got = m_received[listener];
    for (;;) {
      const std::vector<std::uint8_t> datagram = peers[listener]->Receive(50);
      if (datagram.empty()) break;
      CAudioSubPacketWalker walker(datagram.data(), static_cast<std::uint32_t>(datagram.size()));
      AudioSubPacket packet{};
      while (walker.Next(packet)) got.emplace_back(packet.frame, packet.frame + packet.frameBytes);
    }
    return got;
  }

  test::CSessionWorld world;
  CIpSocket server;
  CAudioMixer mixer{kBlock};
  CAudioSendWorkers workers{2};
  std::map<int, std::unique_ptr<test::CUdpTestPeer>> peers;

 private:
  void Talk(int talker, double hz) {
    std::vector<std::int16_t> block(kBlock);
    for (int i = 0; i < kBlock; ++i) block[static_cast<std::size_t>(i)] = ToneSample(hz, m_cycles * kBlock + i);
    CPacketRingBuffer& ring = *world.sessions.Find(talker)->Audio().ReceiveRing();
    ring.Write(block.data(), kBlock * 2);
    ring.StartOutput();
  }

  int m_cycles = 0;
  std::map<int, Payloads> m_received;
};

TEST_F(SharedEncoding, ListenersOfOneMixGetTheSameBytesFromOneEncoding) {
  for (int listener : {5, 6, 7, 8}) AddListener(listener);
  for (int listener : {5, 6, 7}) Hear(listener, {kTalkerA, kTalkerB});
  Hear(8, {kTalkerA});
  const FrameCounts before = CountsNow();
  Run(40);
  const Payloads first = Received(5);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(Received(6), first);
  EXPECT_EQ(Received(7), first);
  const Payloads alone = Received(8);
  ASSERT_EQ(alone.size(), 10u);
  EXPECT_NE(alone, first);
  const FrameCounts after = CountsNow();
  EXPECT_EQ(after.encoded - before.encoded, 20u) << "listener 5 for its group, 8 for itself";
  EXPECT_EQ(after.shared - before.shared, 20u) << "listeners 6 and 7";
}

TEST_F(SharedEncoding, AListenerWhoseSourcesChangeGoesOnWithItsOwnEncodingThatDecodes) {
  for (int listener : {5, 6, 7, 9}) AddListener(listener);
  for (int listener : {5, 7}) Hear(listener, {kTalkerA, kTalkerB});
  Hear(6, {kTalkerA});
  const FrameCounts before = CountsNow();
  Run(8);  // 6 alone: two frames of its own
  Hear(6, {kTalkerA, kTalkerB});
  Run(20);  // 6 in the group: five frames taken
  Hear(6, {kTalkerB});
  Run(32);  // 6 alone again: eight frames of its own
  const Payloads group = Received(5);
  const Payloads changed = Received(6);
  ASSERT_EQ(group.size(), 15u);
  ASSERT_EQ(changed.size(), 15u);
  EXPECT_EQ(Received(7), group);
  for (std::size_t frame = 0; frame < 15; ++frame) EXPECT_EQ(changed[frame] == group[frame], frame >= 2 && frame < 7) << "frame " << frame;
  const FrameCounts after = CountsNow();
  EXPECT_EQ(after.encoded - before.encoded, 15u + 2u + 8u) << "listener 5 throughout, 6 while alone";
  EXPECT_EQ(after.shared - before.shared, 15u + 5u) << "listener 7 throughout, 6 in the group";

  // Its first frame of its own after the group is what a listener's encoder
  // makes of B's tone from a reset (listener 9's, idle, stands in for it).
  CAudioCodec& fresh = *world.sessions.Find(9)->Audio().Codec();
  ASSERT_TRUE(fresh.InitializeEncoder());
  std::vector<std::int16_t> input(kFrameSamples);
  for (int i = 0; i < kFrameSamples; ++i) input[static_cast<std::size_t>(i)] = ToneSample(kToneBHz, 28 * kBlock + i);
  std::uint8_t expected[CAudioCodec::kMaxPayloadBytes];
  std::size_t length = sizeof expected;
  fresh.Encode(input.data(), input.size(), expected, length);
  EXPECT_EQ(changed[7], std::vector<std::uint8_t>(expected, expected + length));

  // A client's decoder, from the stream's start, through the change.
  CAudioCodec decoder(kAudioCodecOpus20Ms);
  ASSERT_TRUE(decoder.SetCodecAudioFormat(1, 2, kRateHz));
  ASSERT_TRUE(decoder.SetNativeAudioFormat(1, 2, kRateHz));
  ASSERT_TRUE(decoder.InitializeDecoder());
  std::vector<std::int16_t> last;
  for (const std::vector<std::uint8_t>& payload : changed) {
    std::vector<std::int16_t> samples(2 * kFrameSamples);
    std::size_t decoded = 0;
    decoder.Decode(payload.data(), payload.size(), samples.data(), samples.size() * 2, decoded);
    ASSERT_EQ(decoded, static_cast<std::size_t>(kFrameSamples));
    samples.resize(decoded);
    last = samples;
  }
  // The last frame, 140 ms after the change: B's tone alone.
  EXPECT_GT(Strength(last, kToneBHz), 0.1);
  EXPECT_LT(Strength(last, kToneAHz), 0.02);
}

TEST_F(SharedEncoding, PcmAndEncipheredStreamsAreEachEncodedByTheirOwnListener) {
  struct Case {
    const char* name;
    int codec;
    std::uint8_t encryption;
  } cases[] = {
      {"PCM", 0, 0},
      {"Opus, enciphered", kAudioCodecOpus20Ms, 1},
  };
  int listener = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddListener(listener, c.codec, c.encryption);
    AddListener(listener + 1, c.codec, c.encryption);
    for (int l : {listener, listener + 1}) Hear(l, {kTalkerA, kTalkerB});
    const FrameCounts before = CountsNow();
    Run(8);
    const std::size_t frames = Received(listener).size() + Received(listener + 1).size();
    EXPECT_GT(frames, 0u);
    const FrameCounts after = CountsNow();
    EXPECT_EQ(after.shared - before.shared, 0u);
    EXPECT_EQ(after.encoded - before.encoded, frames);
    for (int l : {listener, listener + 1}) Hear(l, {});
    listener += 2;
  }
}

}  // namespace
}  // namespace orun
