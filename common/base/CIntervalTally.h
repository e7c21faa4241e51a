#pragma once
// Counts events that arrive too often to log one by one (refused peers,
// invalid datagrams) and hands the count to one reporting thread at most once
// per interval, so a flood costs a counter increment instead of a log line.
// The interval starts at the first event after a report: a burst is summed
// up one interval after it began, and a quiet tally is never reported.
//
// Threads: Add may be called from any thread; TakeIfDue from one reporting
// thread. The count is relaxed (it orders nothing else); the burst's start
// time is published after the count, so a reporter that sees a count before
// its start time reports at once, which only shortens that one interval.
#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace orun {

// How often a flood is summed up in the logs: one line a minute at most.
inline constexpr std::uint32_t kFloodReportIntervalMs = 60000;

class CIntervalTally {
 public:
  explicit CIntervalTally(std::uint32_t intervalMs = kFloodReportIntervalMs) : m_intervalMs(intervalMs) {}

  void Add() {
    if (m_count.fetch_add(1, std::memory_order_relaxed) == 0)
      m_burstStartMs.store(MonotonicMs(), std::memory_order_release);
  }

  // Reporting thread: the events counted since the last report once the
  // interval since the first of them has passed, else 0.
  std::uint64_t TakeIfDue() {
    if (m_count.load(std::memory_order_relaxed) == 0) return 0;
    if (MonotonicMs() - m_burstStartMs.load(std::memory_order_acquire) < m_intervalMs) return 0;
    return m_count.exchange(0, std::memory_order_relaxed);
  }

  std::uint32_t IntervalMs() const { return m_intervalMs; }

 private:
  const std::uint32_t m_intervalMs;
  std::atomic<std::uint64_t> m_count{0};
  std::atomic<std::uint64_t> m_burstStartMs{0};
};

}  // namespace orun
