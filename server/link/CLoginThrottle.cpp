/*
 * Counts refused logins per address and turns the count into the wait before a refusal is
 * answered. The three accessors return separate process-wide instances, each built on first use,
 * so refusals at one door do not lengthen waits at another. The wait is only returned, so the
 * caller does the waiting outside the lock.
 */
#include "server/link/CLoginThrottle.h"

#include "platform/Clock.h"

namespace orun {

CLoginThrottle& CLoginThrottle::ForClientLogins() {
  static CLoginThrottle throttle;
  return throttle;
}

CLoginThrottle& CLoginThrottle::ForAdministrationLogins() {
  static CLoginThrottle throttle;
  return throttle;
}

CLoginThrottle& CLoginThrottle::ForRestLogins() {
  static CLoginThrottle throttle;
  return throttle;
}

std::uint32_t CLoginThrottle::NoteRefusal(std::uint32_t address) {
  m_refusals.Add();
  const std::uint64_t now = MonotonicMs();
  std::lock_guard lock(m_mutex);
  auto found = m_entries.find(address);
  if (found == m_entries.end()) {
    if (m_entries.size() >= kMaxAddresses) {
      auto oldest = m_entries.begin();
      for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.lastMs < oldest->second.lastMs) oldest = it;
      m_entries.erase(oldest);
    }
    found = m_entries.emplace(address, Entry{}).first;
  }
  Entry& entry = found->second;
  if (entry.refusals > 0 && now - entry.lastMs >= kForgetAfterMs) entry.refusals = 0;
  entry.lastMs = now;
  // Refusals in a row give 50, 100, 200, 400 and 800 ms; the sixth computes 1600 and is cut to
  // 1000. Capping the shift at 16 keeps the 64-bit value from overflowing however large the count
  // grows.
  const std::uint32_t doublings = entry.refusals < 16 ? entry.refusals : 16;
  ++entry.refusals;
  const std::uint64_t delay = static_cast<std::uint64_t>(kFirstDelayMs) << doublings;
  return delay > kMaxDelayMs ? kMaxDelayMs : static_cast<std::uint32_t>(delay);
}

void CLoginThrottle::NoteSuccess(std::uint32_t address) {
  std::lock_guard lock(m_mutex);
  m_entries.erase(address);
}

}  // namespace orun
