#pragma once
// Scoped ownership of a std::timed_mutex taken with a time limit, in place of
// an unnamed system mutex waited on with a time-out (the control mutexes of
// data processing and the mixer are waited for 200 ms).
//
//   CTimedLock lock(m_mixerMutex, 200);
//   if (!lock.IsLocked()) { /* count the miss and try next cycle */ }
//
// The wait polls try_lock every 100 us instead of calling try_lock_for:
// libstdc++ implements that with pthread_mutex_clocklock, which
// ThreadSanitizer does not see, so every later unlock would be reported.
#include <cstdint>
#include <mutex>

namespace orun {

class CTimedLock {
 public:
  CTimedLock(std::timed_mutex& mutex, std::uint32_t timeoutMs);
  ~CTimedLock() {
    if (m_locked) m_mutex.unlock();
  }
  CTimedLock(const CTimedLock&) = delete;
  CTimedLock& operator=(const CTimedLock&) = delete;

  [[nodiscard]] bool IsLocked() const { return m_locked; }

 private:
  std::timed_mutex& m_mutex;
  bool m_locked;
};

}  // namespace orun
