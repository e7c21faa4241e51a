#pragma once
// An event on a condition variable, in place of the system's event objects:
// Set wakes waiters; a manual-reset event stays set until Reset, an
// auto-reset event lets exactly one wait through and clears itself.
//
// Threads: every method may be called from any thread.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orun {

class CEvent {
 public:
  enum class Reset { Manual, Auto };

  explicit CEvent(Reset reset = Reset::Auto, bool initiallySet = false)
      : m_manualReset(reset == Reset::Manual), m_set(initiallySet) {}
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set();
  void ResetEvent();
  // True when the event was set within timeoutMs (0 tests without waiting).
  [[nodiscard]] bool Wait(std::uint32_t timeoutMs);
  // Waits without a limit.
  void Wait();

 private:
  bool TakeLocked();  // under m_mutex

  const bool m_manualReset;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_set;  // guarded by m_mutex
};

}  // namespace orun
