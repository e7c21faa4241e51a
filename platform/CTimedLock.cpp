#include "platform/CTimedLock.h"

#include "platform/Clock.h"

namespace orun {
namespace {
constexpr std::uint64_t kPollNs = 100000;
}  // namespace

CTimedLock::CTimedLock(std::timed_mutex& mutex, std::uint32_t timeoutMs) : m_mutex(mutex), m_locked(mutex.try_lock()) {
  if (m_locked || timeoutMs == 0) return;
  const std::uint64_t deadlineNs = MonotonicNs() + static_cast<std::uint64_t>(timeoutMs) * 1000000ull;
  for (std::uint64_t nowNs = MonotonicNs(); nowNs < deadlineNs; nowNs = MonotonicNs()) {
    SleepUntilMonotonicNs(nowNs + kPollNs < deadlineNs ? nowNs + kPollNs : deadlineNs);
    if ((m_locked = m_mutex.try_lock())) return;
  }
}

}  // namespace orun
