/*
 * Tokens count users up and down, and the last one down wakes WaitNone; a separate map holds the
 * calls FailAll makes.
 */
#include "server/links/CRelayUsers.h"

#include <chrono>

namespace orun {

std::shared_ptr<void> CRelayUsers::Enter() {
  {
    std::lock_guard lock(m_mutex);
    ++m_count;
  }
  auto users = shared_from_this();
  return std::shared_ptr<void>(users.get(), [users](CRelayUsers*) {
    std::lock_guard lock(users->m_mutex);
    if (--users->m_count == 0) users->m_none.notify_all();
  });
}

bool CRelayUsers::Remember(const void* key, std::function<void()> fail) {
  std::lock_guard lock(m_mutex);
  // Tested under the mutex FailAll holds, so a media is either in the map when FailAll walks it or
  // refused here.
  if (m_stopping) return false;
  m_fails[key] = std::move(fail);
  return true;
}

void CRelayUsers::Forget(const void* key) {
  std::lock_guard lock(m_mutex);
  m_fails.erase(key);
}

void CRelayUsers::FailAll() {
  // Under the mutex, so that no media ends while it is failed.
  std::lock_guard lock(m_mutex);
  m_stopping = true;
  // The mutex is not recursive: fail must not call back into this object.
  for (auto& [key, fail] : m_fails) fail();
}

bool CRelayUsers::WaitNone(unsigned boundMs) {
  std::unique_lock lock(m_mutex);
  return m_none.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_count == 0; });
}

}  // namespace orun
