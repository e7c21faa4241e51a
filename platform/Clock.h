#pragma once
// The monotonic clock: 64-bit milliseconds inside, so nothing wraps after
// 49.7 days. Wire fields and files that need the 32-bit tick take the low
// 32 bits of MonotonicMs(). Tests replace the clock with CManualClock.
#include <atomic>
#include <cstdint>

namespace orun {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::uint64_t NowMs() const = 0;
};

// CLOCK_MONOTONIC in milliseconds.
class CSteadyClock final : public IClock {
 public:
  std::uint64_t NowMs() const override;
};

// A clock that moves only when a test advances it; safe to read from any thread.
class CManualClock final : public IClock {
 public:
  explicit CManualClock(std::uint64_t startMs = 1000) : m_nowMs(startMs) {}
  std::uint64_t NowMs() const override { return m_nowMs.load(std::memory_order_acquire); }
  void AdvanceMs(std::uint64_t deltaMs) { m_nowMs.fetch_add(deltaMs, std::memory_order_acq_rel); }
  void SetMs(std::uint64_t nowMs) { m_nowMs.store(nowMs, std::memory_order_release); }

 private:
  std::atomic<std::uint64_t> m_nowMs;
};

// The process clock: CSteadyClock unless a test installed another one.
const IClock& ProcessClock();
// Installs clock (nullptr restores the steady clock); the caller keeps it alive.
void SetProcessClock(const IClock* clock);
inline std::uint64_t MonotonicMs() { return ProcessClock().NowMs(); }
// The 32-bit tick of wire fields and files.
inline std::uint32_t TickCount32() { return static_cast<std::uint32_t>(MonotonicMs()); }

// Sleeps without being cut short by signals.
void SleepMs(std::uint32_t ms);
void SleepUntilMonotonicNs(std::uint64_t deadlineNs);
std::uint64_t MonotonicNs();

}  // namespace orun
