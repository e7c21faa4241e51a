/*
 * Holds at most one chosen selector and applies its move or deletion to the local tables.
 * SendAssignments builds its payload from those tables, so it runs only after the edit has
 * succeeded. A move or deletion uses up the choice even when it fails.
 */
#include "deskset/CSelectorRelocation.h"

#include "client/CClientConfigurationData.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/ISelectorSession.h"
#include "deskset/SelectorAssignmentsPayload.h"

namespace orun {

void CSelectorRelocation::Select(int selector) {
  ClearSelection();
  // The old choice is already gone here, so a selector out of range leaves nothing chosen.
  if (selector < 0 || selector >= m_keys.SelectorCount()) return;
  m_selected = selector;
  m_keys.Key(CPanelKeyView::kFunctionKeys + selector).SetReversed(true);
}

void CSelectorRelocation::ClearSelection() {
  if (m_selected != kNone) m_keys.Key(CPanelKeyView::kFunctionKeys + m_selected).SetReversed(false);
  m_selected = kNone;
}

bool CSelectorRelocation::MoveSelectedTo(int target) {
  // Saved first, because ClearSelection resets m_selected to kNone.
  const int from = m_selected;
  ClearSelection();
  if (from == kNone || target < 0 || m_tables.MoveSelectorAssignment(0, from, target) < 0) return false;
  SendAssignments();
  return true;
}

bool CSelectorRelocation::MoveSelectedToEnd() { return MoveSelectedTo(m_tables.GetSelectorCount(0)); }

bool CSelectorRelocation::DeleteSelected() {
  const int from = m_selected;
  ClearSelection();
  if (from == kNone || !m_tables.RemoveSelectorAssignment(0, from)) return false;
  SendAssignments();
  return true;
}

void CSelectorRelocation::SendAssignments() {
  const BuiltPayload payload = SelectorAssignmentsPayload(m_tables);
  (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                               static_cast<std::uint16_t>(m_session.GetClientIndex()), payload.bytes.get(),
                               payload.length);
}

}  // namespace orun
