#include "platform/CTimedMutex.h"

namespace orun {

bool CTimedMutex::TryLock() {
  // The guard is held only for a few instructions; held at this instant, it
  // counts as a mutex not free.
  const std::unique_lock<std::mutex> guard(m_guard, std::try_to_lock);
  if (!guard.owns_lock() || m_held) return false;
  m_held = true;
  return true;
}

bool CTimedMutex::TryLockFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> guard(m_guard);
  if (!m_released.wait_for(guard, timeout, [this] { return !m_held; })) return false;
  m_held = true;
  return true;
}

void CTimedMutex::Unlock() {
  {
    const std::lock_guard<std::mutex> guard(m_guard);
    m_held = false;
  }
  m_released.notify_one();
}

}  // namespace orun
