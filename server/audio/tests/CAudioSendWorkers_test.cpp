// The send workers driven by hand in place of the mixer's tick, sending to
// a real UDP socket on loopback: a tick sends what the send ring holds in
// whole datagrams, the drained stream ends with a stop, ticks with nothing
// to do wake no worker, a backlog found twice in a row loses its oldest frames, one tick over many clients goes out in a few
// batches that keep every client's datagrams, in order, and a tick that
// finds the workers busy is run when they finish, its thread taking part of
// their pass meanwhile.
#include "server/audio/CAudioSendWorkers.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>

#include "common/net/CIpSocket.h"
#include "platform/Clock.h"
#include "server/channel/AudioPathCounters.h"
#include "server/channel/CAudioSender.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/channel/CClientStatistics.h"
#include "tests/support/WaitFor.h"
#include "tests/support/UdpTestPeer.h"

namespace orun {
namespace {

constexpr std::uint32_t kLoopback = test::kLoopbackHost;
constexpr int kClient = 4;

using test::WaitFor;

class SendWorkers : public ::testing::Test {
 protected:
  SendWorkers() : session(test::AudioSession(world, kClient)) {
    EXPECT_EQ(server.OpenUdp(kLoopback, 0, 0, 0), 0);
    EXPECT_EQ(client.OpenUdp(kLoopback, 0, 0, 0), 0);
    world.configuration->AudioSettings().Get(kClient)->framesPerPacket = 2;
    EXPECT_TRUE(session.StartAudioThreads(kLoopback, client.GetLocalPort(), server));
    workers.Start(world.sessions);
  }
  ~SendWorkers() override {
    workers.Stop();
    session.StopAudioThreads();
  }
  // What the mixer does: one 20 ms frame (8,000 Hz) of value into the send ring.
  void MixFrame(std::int16_t value) {
    const auto frame = test::FrameOf(value);
    session.Audio().SendRing()->StartOutput();
    session.Audio().SendRing()->Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
  }
  void TickAndSettle(bool blocksWritten) {
    ASSERT_TRUE(WaitFor([&] { return workers.IsIdle(); }));
    workers.Tick(blocksWritten);
    ASSERT_TRUE(WaitFor([&] { return workers.IsIdle(); }));
  }
  std::vector<std::uint8_t> Receive() {
    std::vector<std::uint8_t> bytes(kMaxAudioDatagramBytes);
    int n = -1;
    WaitFor([&] { return (n = client.Receive(bytes.data(), static_cast<int>(bytes.size()))) > 0; }, 5000);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }

  // The first sample of each frame of each datagram, in order.
  std::vector<int> FramesOfNext(int datagrams) {
    std::vector<int> firsts;
    for (int d = 0; d < datagrams; ++d) {
      const auto bytes = Receive();
      CAudioSubPacketWalker walker(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      AudioSubPacket packet{};
      while (walker.Next(packet)) firsts.push_back(reinterpret_cast<const std::int16_t*>(packet.frame)[0]);
    }
    return firsts;
  }

  // Clients first.. with one frame per datagram, sending to the peers in turn.
  std::vector<CClientSession*> StartClients(int first, int count, const std::vector<std::unique_ptr<test::CUdpTestPeer>>& to) {
    std::vector<CClientSession*> started;
    for (int c = first; c < first + count; ++c) {
      world.configuration->AudioSettings().Get(c)->framesPerPacket = 1;
      CClientSession& s = test::AudioSession(world, c);
      EXPECT_TRUE(s.StartAudioThreads(kLoopback, to[static_cast<std::size_t>(c) % to.size()]->Port(), server));
      s.Audio().SendRing()->StartOutput();
      started.push_back(&s);
    }
    return started;
  }
  static void WriteFrame(CClientSession& s, std::int16_t value) {
    const auto frame = test::FrameOf(value);
    s.Audio().SendRing()->Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
  }
  static std::vector<std::unique_ptr<test::CUdpTestPeer>> Peers(int count) {
    std::vector<std::unique_ptr<test::CUdpTestPeer>> peers;
    for (int p = 0; p < count; ++p) peers.push_back(std::make_unique<test::CUdpTestPeer>());
    return peers;
  }

  test::CSessionWorld world;
  CClientSession& session;
  CIpSocket server;
  CIpSocket client;
  CAudioSendWorkers workers{2};
};

TEST_F(SendWorkers, ATickSendsWholeDatagramsThenTheDrainedStreamEndsWithAStop) {
  for (std::int16_t v = 1; v <= 5; ++v) MixFrame(v);
  TickAndSettle(true);
  ClientStatisticsRecord record{};
  ASSERT_TRUE(ProcessClientStatistics().Copy(kClient, record));
  EXPECT_EQ(record.sendFillBlocks, 5) << "the send ring's fill before sending, in frames";
  std::vector<int> heard;
  for (int datagram = 0; datagram < 2; ++datagram) {
    const auto bytes = Receive();
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(AudioClientIndexOf(bytes.data()), kClient);
    CAudioSubPacketWalker walker(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    AudioSubPacket packet{};
    int frames = 0;
    while (walker.Next(packet)) {
      heard.push_back(reinterpret_cast<const std::int16_t*>(packet.frame)[0]);
      ++frames;
    }
    EXPECT_EQ(frames, 2) << "two frames per packet";
  }
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(session.Audio().Sender().IsStreaming()) << "the fifth frame waits for its partner";

  session.Audio().SendRing()->StopOutput();  // the mixer found nothing more to send
  TickAndSettle(false);
  const auto stop = Receive();
  ASSERT_EQ(stop.size(), 2u);
  EXPECT_EQ(AudioClientIndexOf(stop.data()), kClient);
  EXPECT_FALSE(session.Audio().Sender().IsStreaming());
}

TEST_F(SendWorkers, ABacklogFoundOnceIsSentWholeAndOneFoundAgainLosesItsOldestFramesCounted) {
  // Datagrams of two 20 ms frames: a pass that finds more than 40 ms (or two
  // datagrams, whichever is more) behind one that found as much keeps only
  // that. A merely late tick: nine frames waited, eight are sent, the
  // ninth waits for its partner.
  const std::uint64_t droppedBefore = AudioPathStatistics().sendBacklogFrames.load();
  for (std::int16_t v = 1; v <= 9; ++v) MixFrame(v);
  TickAndSettle(true);
  EXPECT_EQ(FramesOfNext(4), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(AudioPathStatistics().sendBacklogFrames.load(), droppedBefore) << "nothing dropped";
  // Late again at once: ten frames wait; the six oldest go, four are sent.
  for (std::int16_t v = 10; v <= 18; ++v) MixFrame(v);
  TickAndSettle(true);
  EXPECT_EQ(FramesOfNext(2), (std::vector<int>{15, 16, 17, 18}));
  EXPECT_EQ(AudioPathStatistics().sendBacklogFrames.load() - droppedBefore, 6u);
  std::uint8_t byte[4];
  EXPECT_LT(client.Receive(byte, sizeof byte), 0) << "no more than two datagrams";
  // On time again: the odd frame waits for its partner, then both go.
  MixFrame(19);
  TickAndSettle(true);
  MixFrame(20);
  TickAndSettle(true);
  EXPECT_EQ(FramesOfNext(1), (std::vector<int>{19, 20}));
  // A late tick after one on time is sent whole again.
  for (std::int16_t v = 21; v <= 26; ++v) MixFrame(v);
  TickAndSettle(true);
  EXPECT_EQ(FramesOfNext(3), (std::vector<int>{21, 22, 23, 24, 25, 26}));
  EXPECT_EQ(AudioPathStatistics().sendBacklogFrames.load() - droppedBefore, 6u);
}

TEST_F(SendWorkers, TicksWithNothingToSendWakeNobody) {
  for (int i = 0; i < 20; ++i) TickAndSettle(false);
  EXPECT_EQ(workers.Counters().ticks.load(), 0u);
  MixFrame(1);
  TickAndSettle(true);
  EXPECT_EQ(workers.Counters().ticks.load(), 1u) << "a written block wakes them";
  session.Audio().SendRing()->StopOutput();  // one frame never makes a datagram: nothing was streamed
  for (int i = 0; i < 20; ++i) TickAndSettle(false);
  EXPECT_EQ(workers.Counters().ticks.load(), 1u);
}

TEST_F(SendWorkers, AStoppedSenderIsLeftAloneAndHoldsNoBatch) {
  MixFrame(1);
  MixFrame(2);
  session.Audio().Sender().Stop();
  TickAndSettle(true);
  std::uint8_t byte[4];
  EXPECT_LT(client.Receive(byte, sizeof byte), 0) << "nothing sent for a stopped client";
  EXPECT_FALSE(session.Audio().Sender().TryHold());
}

TEST_F(SendWorkers, ATickOverManyClientsSendsEveryDatagramInEachClientsOrderInAFewBatches) {
  // 150 clients of two frames each (as much as one pass sends a client):
  // more datagrams than one batch holds.
  // Six peers share the destinations so no receive buffer overflows; the
  // client index in each datagram tells them apart.
  constexpr int kFirst = 10, kClients = 150, kPeers = 6, kFrames = 2;
  const auto peers = Peers(kPeers);
  auto frameValue = [](int index, int frame) { return static_cast<std::int16_t>(index * 8 + frame); };
  auto silent = [](int index) { return index % 7 == 0; };  // nothing mixed for these
  int expected = 0;
  for (CClientSession* s : StartClients(kFirst, kClients, peers)) {
    const int c = s->ClientIndex();
    if (silent(c)) continue;
    for (int f = 0; f < kFrames; ++f, ++expected) WriteFrame(*s, frameValue(c, f));
  }
  const std::uint64_t callsBefore = workers.Counters().sendCalls.load();
  TickAndSettle(true);

  std::map<int, std::vector<std::pair<int, int>>> heard;  // client -> (packet id, first sample) as received
  int received = 0;
  for (auto& peer : peers) {
    for (auto bytes = peer->Receive(1000); !bytes.empty(); bytes = peer->Receive(50)) {
      ++received;
      EXPECT_TRUE(CheckAudioDatagramCrc(bytes.data(), static_cast<std::uint32_t>(bytes.size())).ok);
      CAudioSubPacketWalker walker(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      AudioSubPacket packet{};
      while (walker.Next(packet))
        heard[AudioClientIndexOf(bytes.data())].emplace_back(packet.packetId, reinterpret_cast<const std::int16_t*>(packet.frame)[0]);
    }
  }
  EXPECT_EQ(received, expected);
  for (int c = kFirst; c < kFirst + kClients; ++c) {
    if (silent(c)) {
      EXPECT_EQ(heard.count(c), 0u) << "client " << c << " had nothing to send";
      continue;
    }
    std::vector<std::pair<int, int>> want;
    for (int f = 0; f < kFrames; ++f) want.emplace_back(f + 1, frameValue(c, f));
    EXPECT_EQ(heard[c], want) << "client " << c;
  }
  const std::uint64_t calls = workers.Counters().sendCalls.load() - callsBefore;
  EXPECT_LE(calls, static_cast<std::uint64_t>(2 * workers.WorkerCount())) << "a batch spans many clients";
}

TEST_F(SendWorkers, ATickThatFindsTheWorkersBusyIsRunWhenTheyFinishWithoutWaitingForTheNext) {
  // Two cycles back to back over many clients: the second tick comes while
  // the first pass is still sending, and its frames must go without a
  // third tick.
  constexpr int kFirst = 10, kClients = 300, kPeers = 6;
  const auto peers = Peers(kPeers);
  const std::vector<CClientSession*> clients = StartClients(kFirst, kClients, peers);
  for (CClientSession* s : clients) WriteFrame(*s, 1);
  workers.Tick(true);
  for (CClientSession* s : clients) WriteFrame(*s, 2);
  workers.Tick(true);

  int received = 0;
  for (auto& peer : peers)
    for (auto bytes = peer->Receive(1000); !bytes.empty(); bytes = peer->Receive(100)) ++received;
  EXPECT_EQ(received, 2 * kClients);
  if (workers.Counters().skippedTicks.load() == 0) std::cout << "note: the first pass ended before the second tick\n";
}

TEST_F(SendWorkers, ATickThatFindsTheWorkersBusyTakesPartOfTheirPassAndEveryDatagramGoesOnce) {
  // A pass over 300 clients of four datagrams each is still running when
  // the next tick comes (the first tick marks the workers busy before it
  // returns): the ticking thread serves chunks of it too, and each client's
  // datagrams still go out once each, in order.
  constexpr int kFirst = 10, kClients = 300, kPeers = 12, kFrames = 4;
  const auto peers = Peers(kPeers);
  const std::vector<CClientSession*> clients = StartClients(kFirst, kClients, peers);
  for (CClientSession* s : clients)
    for (std::int16_t v = 1; v <= kFrames; ++v) WriteFrame(*s, static_cast<std::int16_t>(s->ClientIndex() * 8 + v));
  workers.Tick(true);
  workers.Tick(true);
  EXPECT_EQ(workers.Counters().skippedTicks.load(), 1u);
  EXPECT_EQ(workers.Counters().helpedTicks.load(), 1u);

  std::map<int, std::vector<int>> heard;  // client: the first samples of its frames, in arrival order
  for (auto& peer : peers) {
    for (auto bytes = peer->Receive(1000); !bytes.empty(); bytes = peer->Receive(100)) {
      CAudioSubPacketWalker walker(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      AudioSubPacket packet{};
      while (walker.Next(packet)) heard[AudioClientIndexOf(bytes.data())].push_back(reinterpret_cast<const std::int16_t*>(packet.frame)[0]);
    }
  }
  ASSERT_EQ(heard.size(), static_cast<std::size_t>(kClients));
  for (const auto& [index, firsts] : heard) {
    std::vector<int> expected;
    for (int v = 1; v <= kFrames; ++v) expected.push_back(index * 8 + v);
    EXPECT_EQ(firsts, expected) << "client " << index;
  }
}

}  // namespace
}  // namespace orun
