#include "platform/CEvent.h"

#include <chrono>

namespace orun {

void CEvent::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_set = true;
  }
  // An auto-reset event releases one waiter; the others would only find it taken.
  if (m_manualReset) m_changed.notify_all();
  else m_changed.notify_one();
}

void CEvent::ResetEvent() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

bool CEvent::TakeLocked() {
  if (!m_set) return false;
  if (!m_manualReset) m_set = false;
  return true;
}

bool CEvent::Wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  // steady_clock: a change of the calendar clock must not stretch the wait.
  m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
  return TakeLocked();
}

void CEvent::Wait() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_set; });
  TakeLocked();
}

}  // namespace orun
