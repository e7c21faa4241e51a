/*
 * Watches chosen local labels and reports to the Trunk Master when one turns active or idle.
 * MonitorFunctionForActivity picks a label; UpdateFunctionActivity then samples the picked ones
 * through UpdateFunctionActive, which compares with the state last told, held in m_active, and
 * sends just the differences. Both bit sets are indexed by label id less kFirstLabelId.
 */
#include "server/links/CTelexFunctionActivity.h"

#include "server/links/ITelexRequestSender.h"
#include "server/links/ITelexSessions.h"

namespace orun {

void CTelexFunctionActivity::MonitorFunctionForActivity(int type, int index, bool on) {
  const int label = m_sessions.LocalLabel(type, index);
  if (label < kFirstLabelId || label > kLastLabelId) return;
  const std::size_t bit = static_cast<std::size_t>(label - kFirstLabelId);
  if (on) {
    // A label newly found active is reported by this call; an idle one gets an explicit inactive
    // message below.
    UpdateFunctionActive(label);
    // The Trunk Master starts from a known state.
    if (!m_active.test(bit)) m_sender.SendFunctionActive(type, index, false);
  } else {
    m_active.reset(bit);
  }
  m_monitored.set(bit, on);
}

void CTelexFunctionActivity::UpdateFunctionActive(int label) {
  if (label < kFirstLabelId || label > kLastLabelId) return;
  const std::size_t bit = static_cast<std::size_t>(label - kFirstLabelId);
  const bool active = m_sessions.IsFunctionActive(label);
  if (active == m_active.test(bit)) return;
  m_active.set(bit, active);
  const TelexFunction f = m_sessions.RemoteFunctionOfLabel(label);
  m_sender.SendFunctionActive(f.type, f.index, active);
}

void CTelexFunctionActivity::UpdateFunctionActivity() {
  if (m_monitored.none()) return;
  for (int i = 0; i < kLabels; ++i)
    if (m_monitored.test(static_cast<std::size_t>(i))) UpdateFunctionActive(kFirstLabelId + i);
}

void CTelexFunctionActivity::Clear() {
  m_active.reset();
  m_monitored.reset();
}

}  // namespace orun
