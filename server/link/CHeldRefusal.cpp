#include "server/link/CHeldRefusal.h"

#include <algorithm>
#include <utility>

#include "server/link/CLoginThrottle.h"

namespace orun {

void CHeldRefusal::Hold(CLoginThrottle& throttle, std::uint32_t address) {
  // The clock counts whole milliseconds, so the start may lie up to one
  // before the real instant: one more keeps the answer from coming early.
  m_delay.Start(throttle.NoteRefusal(address) + 1);
  m_held = true;
}

bool CHeldRefusal::TakeDue() {
  if (!m_held || !m_delay.IsExpired()) return false;
  m_held = false;
  return true;
}

bool CHeldRefusal::Defer(const std::uint8_t* payload, int length) {
  if (m_deferred.size() >= kMostDeferred || length < 0 || length > kMostDeferredBytes) return false;
  m_deferred.emplace_back(payload, payload + length);
  return true;
}

bool CHeldRefusal::TakeDeferred(std::vector<std::uint8_t>& payload) {
  if (m_held || m_deferred.empty()) return false;
  payload = std::move(m_deferred.front());
  m_deferred.pop_front();
  return true;
}

void CHeldRefusal::Forget() {
  m_held = false;
  for (std::vector<std::uint8_t>& request : m_deferred) Wipe(request);
  m_deferred.clear();
}

void CHeldRefusal::Wipe(std::vector<std::uint8_t>& request) {
  // Login requests carry passwords.
  std::fill(request.begin(), request.end(), std::uint8_t{0});
  request.clear();
}

int CHeldRefusal::DueWithinMs() const {
  if (!m_held) return m_deferred.empty() ? -1 : 0;
  const std::uint64_t elapsed = m_delay.GetElapsed();
  return elapsed >= m_delay.GetPeriod() ? 0 : static_cast<int>(m_delay.GetPeriod() - elapsed);
}

}  // namespace orun
