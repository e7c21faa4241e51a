#pragma once
// When the configuration file is to be written next. Every change asks for a
// save after a delay (10 s for edits, 5 s for the system list, 10 min for
// last-connect times); the schedule keeps the earliest deadline, so a burst
// of edits is written once, 10 s after its first edit, and a last-connect
// update alone waits 10 minutes but is pulled forward by any ordinary edit.
// Deadlines are on the 64-bit monotonic clock, so nothing wraps.
//
// Threads: any thread may ask for a save; the application thread takes the
// due save. The pending deadline is one atomic word (0 = none pending)
// changed only by compare-and-swap, so no request is lost between the
// application thread's take and a writer's request.
#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace orun {

class CSaveSchedule {
 public:
  // clock: nullptr reads the process clock at every call.
  explicit CSaveSchedule(const IClock* clock = nullptr) : m_clock(clock) {}
  CSaveSchedule(const CSaveSchedule&) = delete;
  CSaveSchedule& operator=(const CSaveSchedule&) = delete;

  // Keeps now + delay when no save is pending or when it is earlier than
  // the pending deadline.
  void ScheduleSave(std::uint32_t delayMs);
  bool IsSavePending() const { return m_deadlineMs.load(std::memory_order_acquire) != 0; }
  // The pending deadline in clock milliseconds; 0 when none is pending.
  std::uint64_t SaveDeadlineMs() const { return m_deadlineMs.load(std::memory_order_acquire); }
  // True once when a save is pending and its deadline has come; it is no
  // longer pending afterwards. Application thread.
  [[nodiscard]] bool TakeDueSave();
  // True when a save was pending, whatever its deadline (stop, standby).
  [[nodiscard]] bool TakePendingSave();

 private:
  std::uint64_t NowMs() const { return m_clock ? m_clock->NowMs() : MonotonicMs(); }

  const IClock* m_clock;
  std::atomic<std::uint64_t> m_deadlineMs{0};
};

}  // namespace orun
