/*
 * Puts each reported change into the slot of every observer active at that moment and wakes those
 * that gave a signal. Each observer then tests and clears its own slot without touching the marks
 * of the others. Slot numbers are checked at each entry point, so a bad one gives false, -1 or no
 * effect.
 */
#include "server/config/CConfigurationChangeTracker.h"

#include "common/log/Trace.h"
#include "platform/CWakeSignal.h"

namespace orun {

CConfigurationChangeTracker::CConfigurationChangeTracker(const IClock* clock) : m_saveSchedule(clock) {}

bool CConfigurationChangeTracker::StartObserver(int slot) {
  if (!IsSlot(slot)) return false;
  // Cleared before it goes active: the other way round, a change marked just after activation
  // would be wiped unseen.
  m_slots[slot].ClearAll();
  m_active[slot].store(true, std::memory_order_release);
  return true;
}

bool CConfigurationChangeTracker::StopObserver(int slot) {
  if (!IsSlot(slot)) return false;
  m_active[slot].store(false, std::memory_order_release);
  m_slots[slot].ClearAll();
  return true;
}

bool CConfigurationChangeTracker::IsObserverActive(int slot) const {
  return IsSlot(slot) && m_active[slot].load(std::memory_order_acquire);
}

void CConfigurationChangeTracker::MarkChanged(ChangeItem item, int index) {
  if (!CChangeMarks::HasMark(item, index)) {
    TracePrint("***ERROR*** Change of item %d index %d not marked: no such mark", static_cast<int>(item), index);
    return;
  }
  for (int slot = 0; slot < kObserverSlotCount; ++slot) {
    if (!m_active[slot].load(std::memory_order_acquire)) continue;
    // The mark is set before the signal, so an observer that wakes at once already finds it.
    m_slots[slot].Set(item, index);
    if (CWakeSignal* wake = m_wakes[slot].load(std::memory_order_acquire)) wake->Signal();
  }
}

// The pointer is kept for an inactive slot too, but MarkChanged signals it only while the slot is
// active.
void CConfigurationChangeTracker::SetObserverWake(int slot, CWakeSignal* wake) {
  if (IsSlot(slot)) m_wakes[slot].store(wake, std::memory_order_release);
}

bool CConfigurationChangeTracker::Test(int slot, ChangeItem item, int index) const {
  return IsSlot(slot) && m_slots[slot].Test(item, index);
}

bool CConfigurationChangeTracker::TestAndClear(int slot, ChangeItem item, int index) {
  return IsSlot(slot) && m_slots[slot].TestAndClear(item, index);
}

int CConfigurationChangeTracker::TakeNext(int slot, ChangeItem item, int from) {
  return IsSlot(slot) ? m_slots[slot].TakeNext(item, from) : -1;
}

}  // namespace orun
