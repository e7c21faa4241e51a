/*
 * Guards one borrowed client pointer with a mutex: each request tests the pointer and calls
 * through it under the same lock, so Detach cannot return while such a call is still running, and
 * WaitDetached sleeps on the condition until the pointer is null.
 */
#include "server/session/CSipClientLink.h"

#include <chrono>

namespace orun {

bool CSipClientLink::Attach(ISipClientControl* client) {
  std::lock_guard lock(m_mutex);
  if (m_client != nullptr && m_client != client) return false;
  m_client = client;
  return true;
}

void CSipClientLink::Detach(ISipClientControl* client) {
  std::lock_guard lock(m_mutex);
  // A client that Attach refused may still call this: the one that holds the link stays attached.
  if (m_client == client) m_client = nullptr;
  m_detached.notify_all();
}

bool CSipClientLink::WaitDetached(int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  return m_detached.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_client == nullptr; });
}

bool CSipClientLink::IsAttached() const {
  std::lock_guard lock(m_mutex);
  return m_client != nullptr;
}

bool CSipClientLink::RequestStop() {
  std::lock_guard lock(m_mutex);
  if (m_client == nullptr) return false;
  m_client->RequestStop();
  return true;
}

bool CSipClientLink::RequestEndSession() {
  std::lock_guard lock(m_mutex);
  if (m_client == nullptr) return false;
  m_client->RequestEndSession();
  return true;
}

void CSipClientLink::Wake() {
  std::lock_guard lock(m_mutex);
  if (m_client != nullptr) m_client->Wake();
}

}  // namespace orun
