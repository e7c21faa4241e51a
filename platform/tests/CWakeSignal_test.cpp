/*
 * Tests a signal between threads that remembers at most one pending wake-up. A signal given early
 * is kept for the next wait, which consumes it, and repeated signals merge into one. Waiters
 * therefore have to check shared state after waking and cannot count wake-ups.
 */
#include "platform/CWakeSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"

namespace orun {
namespace {

TEST(CWakeSignal, ASignalGivenBeforeTheWaitIsKeptAndManyCountAsOne) {
  CWakeSignal signal;
  signal.Signal();
  signal.Signal();
  const std::uint64_t before = MonotonicNs();
  signal.Wait();
  EXPECT_LT(MonotonicNs() - before, 1'000'000'000u);
  EXPECT_FALSE(signal.WaitFor(10)) << "both signals were consumed by the one wait";
}

TEST(CWakeSignal, ASleepingWaiterWakesOnTheSignalAndSeesWhatWasWrittenBefore) {
  CWakeSignal signal;
  int value = 0;  // plain: the signal is what publishes it
  std::thread waiter([&] {
    signal.Wait();
    EXPECT_EQ(value, 42);
  });
  // Gives the waiter time to fall asleep. Should it be late, the kept signal still lets it
  // through.
  SleepMs(20);
  value = 42;
  signal.Signal();
  waiter.join();
}

TEST(CWakeSignal, ManySignalsFromOneThreadNeverLeaveTheWaiterAsleep) {
  // A lost wake-up would hang the waiter short of the count.
  CWakeSignal signal;
  std::atomic<int> produced{0};
  constexpr int kRounds = 2000;
  std::thread producer([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Raised before signalling, so a waiter woken by this signal sees at least this count; in
      // the reverse order it could sleep after the last signal with a stale total.
      produced.fetch_add(1, std::memory_order_release);
      signal.Signal();
    }
  });
  int seen = 0;
  while (seen < kRounds) {
    ASSERT_TRUE(signal.WaitFor(20000)) << "woken " << seen << " of " << kRounds;
    seen = produced.load(std::memory_order_acquire);
  }
  producer.join();
}

TEST(CWakeSignal, AWaitWithoutSignalEndsAtItsTimeOut) {
  CWakeSignal signal;
  const std::uint64_t before = MonotonicNs();
  EXPECT_FALSE(signal.WaitFor(30));
  // Asks for 25 ms of the 30, leaving some slack for timer and clock differences.
  EXPECT_GE(MonotonicNs() - before, 25'000'000u);
  signal.Signal();
  EXPECT_TRUE(signal.WaitFor(0)) << "a time-out leaves the next signal intact";
}

}  // namespace
}  // namespace orun
