/*
 * Counts events between lines; unsigned subtraction makes 5 minus 4294967291 come to 10 ms across
 * a tick wrap.
 */
#include "common/log/CTraceThrottle.h"

namespace orun {

bool CTraceThrottle::Note(std::uint32_t nowMs, std::uint32_t& times) {
  ++m_untraced;
  if (m_traced && nowMs - m_lastLineMs < m_intervalMs) return false;
  times = m_untraced;
  m_untraced = 0;
  m_lastLineMs = nowMs;
  m_traced = true;
  return true;
}

void CTraceThrottle::Reset() {
  m_untraced = 0;
  m_traced = false;
}

}  // namespace orun
