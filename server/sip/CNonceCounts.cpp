#include "server/sip/CNonceCounts.h"

namespace orun {

bool CNonceCounts::Take(const std::string& nonce, std::uint32_t count, std::uint64_t nowS) {
  // A nonce first used a life ago was issued before that: it is stale now.
  while (!m_firstUses.empty() && m_firstUses.front().atS + m_lifeS < nowS) {
    m_lastCount.erase(m_firstUses.front().nonce);
    m_firstUses.pop_front();
  }
  const auto found = m_lastCount.find(nonce);
  if (found != m_lastCount.end()) {
    if (count <= found->second) return false;
    found->second = count;
    return true;
  }
  if (m_lastCount.size() >= m_maxNonces && !m_firstUses.empty()) {
    m_forgottenUpToS = m_firstUses.front().atS;
    m_lastCount.erase(m_firstUses.front().nonce);
    m_firstUses.pop_front();
  }
  m_lastCount.emplace(nonce, count);
  m_firstUses.push_back({nowS, nonce});
  return true;
}

}  // namespace orun
