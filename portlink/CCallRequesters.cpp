/*
 * Keeps one bit for each label beside a running count, so that the first request and the last
 * release are told apart without scanning the bits.
 */
#include "portlink/CCallRequesters.h"

#include "common/log/Trace.h"

namespace orun {

bool CCallRequesters::IsLabel(int labelId) const {
  if (labelId >= kFirstLabelId && labelId < kFirstLabelId + kLabels) return true;
  TraceError(TraceCode(kTraceConnectionHandler), "***ERROR*** Call notification from label %d ignored", labelId);
  return false;
}

bool CCallRequesters::Add(int labelId) {
  if (!IsLabel(labelId)) return false;
  const std::size_t bit = static_cast<std::size_t>(labelId - kFirstLabelId);
  // A repeated request must not raise the count, or that label's one Remove would no longer bring
  // it to 0.
  if (m_requesters.test(bit)) return false;
  m_requesters.set(bit);
  return ++m_count == 1;
}

bool CCallRequesters::Remove(int labelId) {
  if (!IsLabel(labelId)) return false;
  const std::size_t bit = static_cast<std::size_t>(labelId - kFirstLabelId);
  if (!m_requesters.test(bit)) return false;
  m_requesters.reset(bit);
  return --m_count == 0;
}

void CCallRequesters::Clear() {
  m_requesters.reset();
  m_count = 0;
}

}  // namespace orun
