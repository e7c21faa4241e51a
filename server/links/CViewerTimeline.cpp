/*
 * Maps source times to pipeline times through one adjustable offset, re-anchoring on large jumps
 * and otherwise trimming any excess lead.
 */
#include "server/links/CViewerTimeline.h"

#include <algorithm>

namespace orun {

std::int64_t CViewerTimeline::Stamp(std::int64_t sourceUs, std::int64_t runningNs) {
  const std::int64_t sourceNs = sourceUs * 1000;
  std::int64_t time = sourceNs + m_offsetNs;
  const bool first = !m_anchored;
  if (first || time > runningNs + kRestartNs || time < runningNs - kRestartNs) {
    m_anchored = true;
    m_offsetNs = runningNs - sourceNs;
    time = runningNs;
  } else if (time > runningNs + kMaxLeadNs) {
    // A frame 45 ms ahead moves back 1 ms; one 40.3 ms ahead moves back only 0.3 ms, to the limit.
    m_offsetNs -= std::min(kSlewNs, time - runningNs - kMaxLeadNs);
    time = sourceNs + m_offsetNs;
  }
  time = std::max<std::int64_t>(time, 0);
  if (!first && time <= m_lastNs) time = m_lastNs + kMsNs;
  m_lastNs = time;
  return time;
}

}  // namespace orun
