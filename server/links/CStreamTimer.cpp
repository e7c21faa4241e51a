#include "server/links/CStreamTimer.h"

namespace orun {

void CStreamTimer::Start(std::uint64_t nowMs) {
  m_dueMs = nowMs + kFirstCheckMs;
  m_noViewers = false;
}

CStreamTimer::Step CStreamTimer::Check(std::uint64_t nowMs, bool hasReaders) {
  if (!hasReaders && m_noViewers) {
    m_noViewers = false;
    return Step::Stop;
  }
  m_noViewers = !hasReaders;
  m_dueMs = nowMs + kCheckIntervalMs;
  return Step::Again;
}

}  // namespace orun
