// The receive workers fed by hand in place of a receive-buffering thread:
// each client's datagrams are handled in order while other clients stop
// and start again, whether the workers or the producer drain the bursts,
// and stopping the workers leaves queued datagrams to
// their clients' stop, which releases every buffer.
#include "server/audio/CAudioReceiveWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "server/audio/AudioWorkerCount.h"
#include "server/channel/CAudioReceiveProcessor.h"
#include "server/channel/CBufferPool.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::WaitFor;

constexpr int kReceivingClients = 5;
constexpr std::uint32_t kPoolBuffers = 64;
constexpr std::uint16_t kLongestRunFrames = 60;  // the longest run: 1.2 s, within the receive ring
// Nothing plays the rings out here: a jitter buffer holding every frame a
// test writes keeps rate stabilisation from dropping any, however long a
// slow machine takes to write them.
constexpr int kJitterMs = kLongestRunFrames * 20;

class ReceiveWorkers : public ::testing::Test {
 protected:
  ReceiveWorkers() {
    EXPECT_TRUE(m_pool.Create(kPoolBuffers, kMaxAudioDatagramBytes));
    for (int c = 0; c < kReceivingClients; ++c) {
      m_world.configuration->AudioSettings().Get(c)->framesPerPacket = 1;
      test::AudioSession(m_world, c);
      StartProcessor(c);
    }
  }
  ~ReceiveWorkers() override {
    m_workers.Stop();
    for (int c = 0; c < kReceivingClients; ++c) Processor(c).Stop();
  }
  CAudioReceiveProcessor& Processor(int c) { return m_world.sessions.Find(c)->Audio().Receiver(); }
  void StartProcessor(int c) {
    AudioReceiveSettings settings;
    settings.systemRateHz = 8000;
    settings.sequencer.jitterMs = kJitterMs;
    settings.sequencer.framesPerPacket = 1;
    Processor(c).Configure(settings, "CLIENT");
    Processor(c).Start();
  }
  // A pool buffer holding client's datagram of frame id; waits for a free one.
  PoolBuffer& Buffer(int client, std::uint16_t id) {
    PoolBuffer* buffer = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (buffer = m_pool.GetNextAvailable()) != nullptr; }));
    const auto bytes = test::Datagram(static_cast<std::uint16_t>(client), {id});
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    buffer->length = static_cast<std::uint32_t>(bytes.size());
    return *buffer;
  }
  // What the buffering thread does with a buffer it does not hand on.
  static void Keep(PoolBuffer& buffer, bool handed) {
    if (!handed) buffer.inUse.store(0, std::memory_order_release);
  }
  bool AllBuffersFree() const {
    std::uint32_t inUse = 0, allocated = 0;
    m_pool.GetUsage(inUse, allocated);
    return inUse == 0;
  }

  test::CSessionWorld m_world;
  CBufferPool m_pool;
  CAudioReceiveWorkers m_workers{m_world.sessions, 2};
};

// How the producer ends a burst: the workers drain it, it drains the burst
// itself, or the two take turns (a worker may still hold a client when the
// producer comes to it).
enum class EndOfBurst { WakeWorkers, DrainHere, Alternate };

class ReceiveWorkersEndOfBurst : public ReceiveWorkers, public ::testing::WithParamInterface<EndOfBurst> {
 protected:
  void EndBurst(std::uint16_t burst) {
    const EndOfBurst mode = GetParam();
    if (mode == EndOfBurst::WakeWorkers || (mode == EndOfBurst::Alternate && burst % 2 == 0)) m_workers.WakeHanded();
    else m_workers.DrainHanded();
  }
};

INSTANTIATE_TEST_SUITE_P(Modes, ReceiveWorkersEndOfBurst,
                         ::testing::Values(EndOfBurst::WakeWorkers, EndOfBurst::DrainHere, EndOfBurst::Alternate));

TEST_P(ReceiveWorkersEndOfBurst, EachClientsDatagramsArriveInOrderWhileAnotherClientStopsAndStarts) {
  constexpr int kSteady = kReceivingClients - 1;  // the last client stops and starts
  m_workers.Start();
  std::atomic<bool> producing{true};
  std::atomic<int> restarts{0};
  std::thread producer([&] {
    for (std::uint16_t id = 1; id <= kLongestRunFrames; ++id) {
      // At least one stop and start between bursts, however the threads are scheduled.
      const int seen = restarts.load();
      while (restarts.load() == seen) std::this_thread::yield();
      for (int c = 0; c < kReceivingClients; ++c) {
        PoolBuffer& buffer = Buffer(c, id);
        const bool handed = m_workers.Hand(c, Processor(c), buffer);
        Keep(buffer, handed);
        if (c < kSteady) {
          EXPECT_TRUE(handed) << "client " << c << " frame " << id;
        }
      }
      EndBurst(id);
    }
    producing = false;
  });
  while (producing.load()) {
    Processor(kSteady).Stop();
    StartProcessor(kSteady);
    ++restarts;
    std::this_thread::yield();
  }
  producer.join();
  for (int c = 0; c < kSteady; ++c) {
    CSessionAudio& audio = m_world.sessions.Find(c)->Audio();
    ASSERT_TRUE(WaitFor([&] { return audio.PacketsReceived().load() == kLongestRunFrames; })) << "client " << c;
    std::vector<int> expected(kLongestRunFrames);
    for (int i = 0; i < kLongestRunFrames; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(test::FramesIn(*audio.ReceiveRing()), expected) << "client " << c;
  }
  EXPECT_GE(restarts.load(), kLongestRunFrames);
  Processor(kSteady).Stop();
  EXPECT_TRUE(WaitFor([&] { return AllBuffersFree(); })) << "every buffer back, none released twice";
}

TEST_F(ReceiveWorkers, ABurstTheProducerDrainsIsHandledBeforeItGoesOn) {
  m_workers.Start();
  for (std::uint16_t id = 1; id <= 3; ++id) ASSERT_TRUE(m_workers.Hand(2, Processor(2), Buffer(2, id)));
  m_workers.DrainHanded();
  EXPECT_EQ(m_world.sessions.Find(2)->Audio().PacketsReceived().load(), 3u);
  EXPECT_EQ(m_workers.Drained(), 3u);
  EXPECT_TRUE(AllBuffersFree());
}

TEST_F(ReceiveWorkers, StoppedWorkersLeaveQueuedDatagramsToTheClientsStop) {
  m_workers.Start();
  for (std::uint16_t id = 1; id <= 3; ++id) ASSERT_TRUE(m_workers.Hand(1, Processor(1), Buffer(1, id)));
  m_workers.Stop();  // never woken: the datagrams wait in the queue
  PoolBuffer& late = Buffer(1, 4);
  EXPECT_FALSE(m_workers.Hand(1, Processor(1), late)) << "no worker takes work after the stop";
  Keep(late, false);
  m_workers.WakeHanded();
  EXPECT_FALSE(AllBuffersFree());
  EXPECT_EQ(m_world.sessions.Find(1)->Audio().PacketsReceived().load(), 0u);
  Processor(1).Stop();
  EXPECT_TRUE(AllBuffersFree());

  // Started again, the workers serve a client started again.
  StartProcessor(1);
  m_workers.Start();
  ASSERT_TRUE(m_workers.Hand(1, Processor(1), Buffer(1, 1)));
  m_workers.WakeHanded();
  EXPECT_TRUE(WaitFor([&] { return m_world.sessions.Find(1)->Audio().PacketsReceived().load() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return AllBuffersFree(); }));
}

}  // namespace
}  // namespace orun

namespace orun {
namespace {

// A server pinned to a few cores sizes its pools to them, not to the machine.
TEST(AudioWorkerCount, FollowsTheCoresTheProcessMayRunOn) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 4; ++cpu) {
    if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
  }
  // Receive workers on half the cores, send workers on every one of them
  // but one (one on one core).
  const auto countsOn = [&](std::size_t cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t i = 0; i < cores; ++i) CPU_SET(allowed[i], &set);
    EXPECT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
    const std::pair<int, int> counts{DefaultAudioWorkerCount(), DefaultSendWorkerCount()};
    EXPECT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    return counts;
  };
  EXPECT_EQ(countsOn(1), std::make_pair(1, 1));
  if (allowed.size() >= 2) {
    EXPECT_EQ(countsOn(2), std::make_pair(1, 1));
  }
  if (allowed.size() >= 4) {
    EXPECT_EQ(countsOn(4), std::make_pair(2, 3));
  }
}

}  // namespace
}  // namespace orun
