/*
 * Reads and sleeps on CLOCK_MONOTONIC and holds the process-wide clock that tests may swap.
 * MonotonicNs and both sleeps bypass that clock, so installing a manual one does not change how
 * long a sleep takes.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>

namespace orun {
namespace {
const CSteadyClock g_steadyClock;
// Never null, since SetProcessClock puts the steady clock in place of null; ProcessClock therefore
// dereferences it without a check.
std::atomic<const IClock*> g_processClock{&g_steadyClock};
}  // namespace

std::uint64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t CSteadyClock::NowMs() const { return MonotonicNs() / 1000000ull; }

const IClock& ProcessClock() { return *g_processClock.load(std::memory_order_acquire); }

void SetProcessClock(const IClock* clock) {
  g_processClock.store(clock ? clock : &g_steadyClock, std::memory_order_release);
}

void SleepUntilMonotonicNs(std::uint64_t deadlineNs) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadlineNs / 1000000000ull);
  ts.tv_nsec = static_cast<long>(deadlineNs % 1000000000ull);
  // The deadline is absolute, so a sleep taken up again after a signal still ends at the same
  // moment.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void SleepMs(std::uint32_t ms) { SleepUntilMonotonicNs(MonotonicNs() + static_cast<std::uint64_t>(ms) * 1000000ull); }

}  // namespace orun
