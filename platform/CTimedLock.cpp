/*
 * Records in m_locked whether the mutex was taken, so the destructor unlocks only what this object
 * owns.
 */
#include "platform/CTimedLock.h"

namespace orun {

CTimedLock::CTimedLock(CTimedMutex& mutex, std::uint32_t timeoutMs)
    : m_mutex(mutex),
      m_locked(timeoutMs == 0 ? mutex.TryLock() : mutex.TryLockFor(std::chrono::milliseconds(timeoutMs))) {}

}  // namespace orun
