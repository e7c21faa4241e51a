/*
 * Splits a change of assignments into two steps joined by a posted command. The key road's
 * suppress flag stays set from the first step to the second, so no talk or listen request goes out
 * until OnConfigurationChanged has run.
 */
#include "deskset/CSelectorRestore.h"

#include "client/CPanelBitSets.h"
#include "deskset/CPanelKeyView.h"
#include "deskset/CPanelRefresh.h"
#include "deskset/CSelectorKeyRoad.h"
#include "deskset/ISelectorSession.h"
#include "deskset/ISelectorWindow.h"

namespace orun {

namespace {

constexpr std::uint32_t kConfigurationChangedCommand = 33002;
constexpr std::uint32_t kBothParts = 3;

}  // namespace

CSelectorRestore::CSelectorRestore(CPanelKeyView& view, ISelectorWindow& window, ISelectorSession& session,
                                   CSelectorKeyRoad& road, CPanelRefresh& refresh)
    : m_view(view), m_window(window), m_session(session), m_road(road), m_refresh(refresh) {}

void CSelectorRestore::OnNewAssignments() {
  if (!m_window.IsCompanion()) {
    CPanelBitSets& sets = m_session.BitSets();
    // Copied before a key is released, since the releases clear labels from the live sets.
    sets.Copy(PanelBitSet::Talk, PanelBitSet::TalkRestore);
    sets.Copy(PanelBitSet::Listen, PanelBitSet::ListenRestore);
  }
  m_road.SetSendSuppressed(true);
  const int mode = m_window.Mode();
  // Modes 3 to 6 release the latches without notifying: mode 2 notifies, mode 4 does not.
  const bool notify = mode < 3 || mode > 6;
  const int end = CPanelKeyView::kFunctionKeys + m_view.SelectorCount();
  for (int k = CPanelKeyView::kFunctionKeys; k < end; ++k) {
    if (m_view.Key(k).PartBits() != 0) m_view.LatchOff(k, kBothParts, notify);
  }
  // Posted after the loop so that it queues behind the releases' own commands.
  m_window.PostCommand(kConfigurationChangedCommand, 0);
}

void CSelectorRestore::OnConfigurationChanged() {
  m_refresh.Run();
  m_road.SetSendSuppressed(false);
}

}  // namespace orun
