#pragma once
// Scoped ownership of a CTimedMutex taken with a time limit, in place of
// an unnamed system mutex waited on with a time-out (the control mutexes of
// data processing and the mixer are waited for 200 ms).
//
//   CTimedLock lock(m_mixerMutex, 200);
//   if (!lock.IsLocked()) { /* count the miss and try next cycle */ }
// A time limit of 0 only tries, never waiting.
#include <cstdint>

#include "platform/CTimedMutex.h"

namespace orun {

class CTimedLock {
 public:
  CTimedLock(CTimedMutex& mutex, std::uint32_t timeoutMs);
  ~CTimedLock() {
    if (m_locked) m_mutex.Unlock();
  }
  CTimedLock(const CTimedLock&) = delete;
  CTimedLock& operator=(const CTimedLock&) = delete;

  [[nodiscard]] bool IsLocked() const { return m_locked; }

 private:
  CTimedMutex& m_mutex;
  bool m_locked;
};

}  // namespace orun
