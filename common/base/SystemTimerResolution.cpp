/*
 * Tightens the calling thread's timer slack for a requested period and puts the first slack back
 * when the request ends. A change from one period to another goes through both halves of
 * SetSystemTimerResolution: restore, then set anew. g_periodMs says whether a request is in force,
 * and it changes only after the slack call succeeded.
 */
#include "common/base/SystemTimerResolution.h"

#include <atomic>
#include <cerrno>

#include "common/log/Trace.h"
#include "platform/Clock.h"
#include "platform/TimerSlack.h"

namespace orun {
namespace {

constexpr std::uint32_t kSettleMs = 100;
constexpr std::uint64_t kSlackNsPerPeriodMs = 1000;  // 1 ms asks for wake-ups within 1 us

std::atomic<std::uint16_t> g_periodMs{0};
// Valid only while a request is in force; the restore step reads it.
std::uint64_t g_defaultSlackNs = 0;  // the slack before our first request

}  // namespace

std::uint16_t MeasureSleepGranularityMs() {
  std::uint64_t longestUs = 0;
  for (int i = 0; i < 10; ++i) {
    const std::uint64_t start = MonotonicNs();
    SleepMs(1);
    const std::uint64_t us = (MonotonicNs() - start) / 1000;
    if (us > longestUs) longestUs = us;
  }
  // Rounds to the nearest millisecond: 1060 us gives 1, 1500 us gives 2.
  return static_cast<std::uint16_t>((longestUs + 500) / 1000);
}

std::uint16_t SystemTimerResolution() { return g_periodMs.load(std::memory_order_acquire); }

void SetSystemTimerResolution(std::uint16_t periodMs) {
  const std::uint16_t current = g_periodMs.load(std::memory_order_acquire);
  if (periodMs == current) return;

  if (current != 0) {
    const int before = MeasureSleepGranularityMs();
    if (!SetTimerSlackNs(g_defaultSlackNs)) {
      TracePrint("***ERROR*** Failed to set requested timer resolution ... Error Code: %d", errno);
    } else {
      SleepMs(kSettleMs);
      const int after = MeasureSleepGranularityMs();
      TracePrint("***NOTICE*** Global System Timer Resolution restored after change to %d ms! ... Time before: %d "
                 "ms, Time after: %d ms",
                 current, before, after);
      // Stored only on success: if restoring failed, the period stays nonzero and the check
      // further down keeps the saved default.
      g_periodMs.store(0, std::memory_order_release);
    }
  }
  if (periodMs == 0) return;

  const int before = MeasureSleepGranularityMs();
  const std::uint64_t resolutionNs = MonotonicResolutionNs();
  if (resolutionNs == 0) {
    TracePrint("***ERROR*** Failed to get capability of timer resolution ... Error Code: %d", errno);
    return;
  }
  // Rounds up, so a clock resolution of 1 ns still gives a minimum of 1 ms.
  const auto minimumMs = static_cast<std::uint16_t>((resolutionNs + 999999) / 1000000);
  if (periodMs < minimumMs) periodMs = minimumMs;

  // Read only when no request is in force; otherwise our own tightened slack would be saved as the
  // default.
  if (g_periodMs.load(std::memory_order_acquire) == 0) g_defaultSlackNs = GetTimerSlackNs();
  std::uint64_t slackNs = periodMs * kSlackNsPerPeriodMs;
  // A request must not loosen the timers: with a default of 50000 ns, a period of 100 ms would ask
  // for 100000 ns and is held at 50000. A saved 0 sets no cap.
  if (g_defaultSlackNs != 0 && slackNs > g_defaultSlackNs) slackNs = g_defaultSlackNs;
  if (!SetTimerSlackNs(slackNs)) {
    TracePrint("***ERROR*** Failed to set requested timer resolution of %d ... Error Code: %d", periodMs, errno);
    return;
  }
  SleepMs(kSettleMs);
  const int after = MeasureSleepGranularityMs();
  g_periodMs.store(periodMs, std::memory_order_release);
  TracePrint("***NOTICE*** Global System Timer Resolution set to %d ms! ... Time before: %d ms, Time after: %d ms",
             periodMs, before, after);
}

}  // namespace orun
