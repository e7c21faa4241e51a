#pragma once
// A mutex that can be waited for with a time limit, the waiter woken by the
// release (no polling), for the control mutexes of data processing and the
// mixer. Not std::timed_mutex: libstdc++ waits on it with
// pthread_mutex_clocklock, which ThreadSanitizer does not see, so every
// later unlock would be reported.
//
// Threads: any thread may lock; the owner unlocks. TryLock never waits for
// another thread (a real-time cycle may call it).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orun {

class CTimedMutex {
 public:
  [[nodiscard]] bool TryLock();
  // Waits at most timeout for the release; true when now owned.
  [[nodiscard]] bool TryLockFor(std::chrono::milliseconds timeout);
  void Unlock();

 private:
  std::mutex m_guard;
  std::condition_variable m_released;
  bool m_held = false;  // guarded by m_guard
};

}  // namespace orun
