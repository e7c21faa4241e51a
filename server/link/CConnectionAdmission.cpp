/*
 * Refusing changes no count, so a Release belongs only to a successful Admit.
 */
#include "server/link/CConnectionAdmission.h"

namespace orun {

bool CConnectionAdmission::Admit(const std::string& address) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_total >= m_inAll) return false;
  const auto found = m_byAddress.find(address);
  const std::size_t held = found == m_byAddress.end() ? 0 : found->second;
  // With 2 per address, 10 in all and 3 in reserve, an address holding one is refused once 7 are
  // taken, while a new address still enters until 10.
  if (held >= m_perAddress || (held > 0 && m_total >= m_inAll - m_reserve)) return false;
  ++m_byAddress[address];
  ++m_total;
  return true;
}

void CConnectionAdmission::Release(const std::string& address) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_byAddress.find(address);
  if (found == m_byAddress.end()) return;
  --m_total;
  // Peers come and go: keep only addresses that hold connections.
  if (--found->second == 0) m_byAddress.erase(found);
}

}  // namespace orun
