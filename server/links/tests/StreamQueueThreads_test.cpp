// Many threads on the queues at once; run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "server/links/CStreamQueue.h"
#include "server/links/CStreamQueueSink.h"
#include "server/links/CStreamQueueSource.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// With a single buffer in the pool, each round needs the one before to have given it back: a
// reference left over shows in IsFree, and one release too many in the trace count.
TEST(PoolBuffer, FiftyReadersReleasingAtOnceGiveTheBufferBackExactlyOnce) {
  constexpr int kReaders = CStreamQueue::kMaxReaders;
  CBufferPool pool;
  ASSERT_TRUE(pool.Create(1, 16));
  test::CTraceCapture trace;
  for (int round = 0; round < test::SanitizerRounds(100, 20); ++round) {
    PoolBuffer* buffer = pool.GetNextAvailable();
    ASSERT_NE(buffer, nullptr) << "round " << round;
    // All references are taken before the first thread starts, so an early Release cannot bring
    // the count to zero while other readers are still due.
    for (int i = 0; i < kReaders; ++i) buffer->AddReference();
    std::atomic<int> ready{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
      readers.emplace_back([&] {
        // A start gate: each thread reports in, then yields until all have arrived, so the
        // releases overlap instead of following thread creation one by one.
        ready.fetch_add(1);
        while (ready.load() < kReaders) std::this_thread::yield();
        buffer->Release();
      });
    }
    for (auto& t : readers) t.join();
    EXPECT_TRUE(buffer->IsFree());
  }
  EXPECT_EQ(trace.Count("already at zero"), 0);
}

// A reader thread's wait for a push: woken by the queue, never polling.
struct Waker {
  std::mutex mutex;
  std::condition_variable changed;
  // Stays set until Wait clears it, so a push that lands between a failed Take and the Wait is not
  // lost. Several pushes before one Wait count as one.
  bool pushed = false;
  static void Wake(void* self) {
    auto* w = static_cast<Waker*>(self);
    std::lock_guard<std::mutex> hold(w->mutex);
    w->pushed = true;
    w->changed.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex);
    // The predicate covers spurious wake-ups and a push that came earlier. The timeout lets a
    // reader return to check the stop flag when no more frames come.
    changed.wait_for(hold, std::chrono::milliseconds(20), [&] { return pushed; });
    pushed = false;
  }
};

TEST(StreamQueueThreads, PushesTakesAndRemovalsInAnyOrderNeverDrainThePool) {
  constexpr int kQueues = 2;
  constexpr int kReaderThreads = 6;
  constexpr std::uint32_t kFrames = 4000;
  CBufferPool pool;
  ASSERT_TRUE(pool.Create(16, 32));
  std::mutex lock;
  std::vector<std::unique_ptr<CStreamQueue>> queues;
  std::vector<std::unique_ptr<CStreamQueueSink>> sinks;
  for (int q = 0; q < kQueues; ++q) {
    // Both queues share one pool and one mutex, so their threads compete with each other. The
    // unique_ptr keeps each queue's address fixed for its sink while the vector grows.
    queues.push_back(std::make_unique<CStreamQueue>(StreamKind::Audio, pool, lock));
    sinks.push_back(std::make_unique<CStreamQueueSink>(*queues.back(), "rtsp://x", StreamFormat{"PCMU"}));
  }
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> taken{0};
  std::atomic<int> outOfOrder{0};
  std::atomic<int> readersStarted{0};
  const unsigned seed = std::random_device{}();

  std::vector<std::thread> threads;
  for (int r = 0; r < kReaderThreads; ++r) {
    threads.emplace_back([&, r] {
      std::mt19937 random(seed + static_cast<unsigned>(r));
      Waker waker;
      std::uint8_t bytes[32];
      bool started = false;
      while (!stop.load()) {
        CStreamQueueSource source(*queues[static_cast<std::size_t>(r % kQueues)], "audio");
        source.SetWake(&Waker::Wake, &waker);
        // Counts the thread once, on its first source; the writers hold back until all six are in.
        if (!std::exchange(started, true)) readersStarted.fetch_add(1);
        // Order is checked per source. Sequences start at 1, so 0 lies below the first frame.
        std::uint32_t last = 0;
        const int takes = static_cast<int>(random() % 200);
        for (int i = 0; i < takes && !stop.load(); ++i) {
          CStreamQueueSource::Frame frame;
          if (source.Take(bytes, sizeof bytes, frame) != CStreamQueueSource::TakeResult::Frame) {
            waker.Wait();
            continue;
          }
          std::uint32_t sequence = 0;
          std::memcpy(&sequence, bytes, sizeof sequence);
          // Gaps are allowed, repeats and steps back are not: 5 then 9 passes, 9 then 9 is
          // counted.
          if (sequence <= last) outOfOrder.fetch_add(1);
          last = sequence;
          taken.fetch_add(1);
        }
        source.SetWake(nullptr, nullptr);
      }
    });
  }
  for (int q = 0; q < kQueues; ++q) {
    threads.emplace_back([&, q] {
      // A busy machine may run the writers to the end before any reader has
      // a source: the frames would then reach nobody.
      test::WaitFor([&] { return readersStarted.load() == kReaderThreads; });
      for (std::uint32_t sequence = 1; sequence <= kFrames; ++sequence) {
        std::uint8_t frame[8] = {};
        std::memcpy(frame, &sequence, sizeof sequence);
        sinks[static_cast<std::size_t>(q)]->StoreRTSPBuffer(frame, sizeof frame, sequence, 0);
        if (sequence % 64 == 0) std::this_thread::yield();
      }
    });
  }
  // The writers sit behind the readers in the vector and end by themselves. The readers run until
  // stop is set, so joining them first would hang.
  for (std::size_t i = kReaderThreads; i < threads.size(); ++i) threads[i].join();
  test::WaitFor([&] { return taken.load() > 0; });
  stop.store(true);
  for (int i = 0; i < kReaderThreads; ++i) threads[static_cast<std::size_t>(i)].join();

  std::uint32_t inUse = 0, allocated = 0;
  pool.GetUsage(inUse, allocated);
  EXPECT_EQ(inUse, 0u) << "SEED=" << seed;
  EXPECT_GT(taken.load(), 0u);
  EXPECT_EQ(outOfOrder.load(), 0) << "SEED=" << seed;
  for (auto& queue : queues) EXPECT_EQ(queue->ReaderCount(), 0);
}

}  // namespace
}  // namespace orun
