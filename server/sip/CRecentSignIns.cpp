/*
 * Remembers when a user last signed in from a source address, under one 64-bit key made of both.
 */
#include "server/sip/CRecentSignIns.h"

namespace orun {

void CRecentSignIns::Note(std::uint32_t user, std::uint32_t source, std::uint64_t nowMs) {
  const std::uint64_t key = Key(user, source);
  // Only a new pair needs room; a known one just gets a new time, even when the map is full.
  if (m_lastMs.size() >= kMaxEntries && m_lastMs.find(key) == m_lastMs.end()) {
    auto oldest = m_lastMs.begin();
    for (auto it = m_lastMs.begin(); it != m_lastMs.end(); ++it) {
      if (it->second < oldest->second) oldest = it;
    }
    m_lastMs.erase(oldest);
  }
  m_lastMs[key] = nowMs;
}

bool CRecentSignIns::Knows(std::uint32_t user, std::uint32_t source, std::uint64_t nowMs) const {
  const auto found = m_lastMs.find(Key(user, source));
  // The subtraction is unsigned, so nowMs must not lie before the noted time.
  return found != m_lastMs.end() && nowMs - found->second < kLifeMs;
}

}  // namespace orun
