/*
 * Queues messages under one mutex and announces them both to a waiting thread and through the wake
 * function. Push and Notify end in Wake; Wait only reports a notice, and Take fetches the
 * messages.
 */
#include "overseer/CConsoleInbox.h"

#include <chrono>

namespace orun {

void CConsoleInbox::Push(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload, std::size_t bytes) {
  std::unique_lock lock(m_mutex);
  ConsoleMessage& message = m_messages.emplace_back();
  message.id = id;
  message.parameter = parameter;
  if (bytes > 0) message.payload.assign(payload, payload + bytes);
  Wake(lock);
}

void CConsoleInbox::Notify() {
  std::unique_lock lock(m_mutex);
  Wake(lock);
}

void CConsoleInbox::Wake(std::unique_lock<std::mutex>& lock) {
  m_noticed = true;
  const bool post = !m_wakePosted;
  m_wakePosted = true;
  // Unlocked first so that m_wake can call Take without deadlock. post was settled under the lock:
  // two pushes before a Take wake once.
  lock.unlock();
  m_changed.notify_all();
  if (post && m_wake) m_wake();
}

std::vector<ConsoleMessage> CConsoleInbox::Take() {
  std::lock_guard lock(m_mutex);
  // Cleared under the same lock as the swap, so a later push posts a new wake-up.
  m_wakePosted = false;
  m_noticed = false;
  std::vector<ConsoleMessage> taken;
  taken.swap(m_messages);
  return taken;
}

bool CConsoleInbox::Wait(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  const bool noticed =
      m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs), [this] { return m_noticed; });
  m_noticed = false;
  return noticed;
}

}  // namespace orun
