/*
 * Counts overfull checks in a row on the caller's clock, once Start has set the first due time.
 */
#include "audio/CRxRateStabiliser.h"

namespace orun {

void CRxRateStabiliser::Start(std::uint64_t nowMs) {
  m_dueMs = nowMs + kFirstCheckMs;
  m_overChecks = 0;
}

bool CRxRateStabiliser::Check(std::uint64_t nowMs, std::uint32_t fillMs, std::uint32_t limitMs) {
  if (nowMs < m_dueMs) return false;
  // Counted from now, so a late datagram causes no burst of catch-up checks.
  m_dueMs = nowMs + kCheckMs;
  if (fillMs <= limitMs) {
    m_overChecks = 0;
    return false;
  }
  if (m_overChecks < kChecksBeforeDrop) ++m_overChecks;  // saturates: every later check drops
  if (m_overChecks < kChecksBeforeDrop) return false;
  ++m_drops;
  return true;
}

}  // namespace orun
