#pragma once
// A period in milliseconds measured from a start instant on the process clock.
// Period 0 means inactive, and an inactive timer counts as expired at every
// check (callers rely on that: an unset interval fires every pass).
// Each timer belongs to one thread; there is no lock.
#include <cstdint>

#include "platform/Clock.h"

namespace orun {

class CTimeout {
 public:
  CTimeout() : m_startMs(MonotonicMs()) {}
  explicit CTimeout(std::uint32_t periodMs) : m_startMs(MonotonicMs()), m_periodMs(periodMs) {}

  void Start(std::uint32_t periodMs) {
    m_startMs = MonotonicMs();
    m_periodMs = periodMs;
  }
  void Restart() { m_startMs = MonotonicMs(); }
  void Stop() { m_periodMs = 0; }
  bool IsActive() const { return m_periodMs != 0; }
  bool IsExpired() const { return GetElapsed() >= m_periodMs; }
  // Whether the period had run out at atMs: a timer (re)started after atMs
  // had not.
  bool IsExpiredAt(std::uint64_t atMs) const { return atMs >= m_startMs && atMs - m_startMs >= m_periodMs; }
  std::uint64_t GetElapsed() const { return MonotonicMs() - m_startMs; }
  std::uint32_t GetPeriod() const { return m_periodMs; }

 private:
  std::uint64_t m_startMs;
  std::uint32_t m_periodMs = 0;
};

}  // namespace orun
