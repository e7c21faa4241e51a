#pragma once
// Change tracking of the configuration: one set of change marks per observer
// (twelve slots) and the save schedule. Changes leave marks instead of
// calling anyone: every active observer looks at its own slot and clears
// what it has handled; an observer that sleeps until something happens
// gives its wake signal, which every mark in its slot signals.
//
//   slot 0     data-processing thread        slot 9   geo-mapping thread
//   slot 1     failover link                 slot 10  Telex telephone interface
//   slot 2     Telex trunking thread         slot 11  tally client handler
//   slot 3     SIP server thread
//   slots 4-8  administration sessions 0-4
//
// A writer changes the data, then marks the member (a label, a client's
// record), then the family's summary mark. An observer clears the summary
// first, then takes the members: a member marked after the observer's scan
// always comes with a new summary mark, so no change is lost.
//
// Threads: MarkChanged and ScheduleSave from any thread; an observer's
// Start/Stop/Test/Take calls from that observer's own thread. Active flags
// and marks are atomic (release on set, acquire on read); no lock.
#include <atomic>
#include <cstdint>

#include "platform/Clock.h"
#include "server/config/CChangeMarks.h"
#include "server/config/CSaveSchedule.h"
#include "server/config/IConfigurationChangeSink.h"

namespace orun {

class CWakeSignal;

enum ObserverSlot : int {
  kObserverDataProcessing = 0,
  kObserverFailover = 1,
  kObserverTelexTrunking = 2,
  kObserverSip = 3,
  kObserverFirstAdministration = 4,  // administration session n is slot 4 + n
  kObserverGeoMapping = 9,
  kObserverTelexTelephoneInterface = 10,
  kObserverTallyClient = 11,
  kObserverSlotCount = 12,
};

constexpr int kAdministrationObserverSlots = 5;

// The slot of administration session 0..4; -1 for any other session.
constexpr int AdministrationObserverSlot(int session) {
  return (session >= 0 && session < kAdministrationObserverSlots) ? kObserverFirstAdministration + session : -1;
}

class CConfigurationChangeTracker final : public IConfigurationChangeSink {
 public:
  // clock: the save schedule's clock; nullptr reads the process clock.
  explicit CConfigurationChangeTracker(const IClock* clock = nullptr);
  CConfigurationChangeTracker(const CConfigurationChangeTracker&) = delete;
  CConfigurationChangeTracker& operator=(const CConfigurationChangeTracker&) = delete;

  // An observer starts with a clear slot (changes made before are not its
  // concern) and, when it stops, leaves nothing marked. False for a slot
  // outside 0..11.
  bool StartObserver(int slot);
  bool StopObserver(int slot);
  bool IsObserverActive(int slot) const;
  // The observer's wake signal (nullptr: none); it must stay valid until
  // replaced. Ignored for a slot outside 0..11.
  void SetObserverWake(int slot, CWakeSignal* wake);

  // Marks (item, index) in every active slot. Index -1 selects the default
  // mark of items 9, 11 and 13; an index that names no mark is traced and
  // ignored.
  void MarkChanged(ChangeItem item, int index) override;
  void ScheduleSave(std::uint32_t delayMs) override { m_saveSchedule.ScheduleSave(delayMs); }

  // The observer's view of its slot; false / -1 for a slot outside 0..11.
  bool Test(int slot, ChangeItem item, int index) const;
  bool TestAndClear(int slot, ChangeItem item, int index);
  int TakeNext(int slot, ChangeItem item, int from);

  CSaveSchedule& SaveSchedule() { return m_saveSchedule; }
  const CSaveSchedule& SaveSchedule() const { return m_saveSchedule; }

 private:
  static bool IsSlot(int slot) { return slot >= 0 && slot < kObserverSlotCount; }

  CChangeMarks m_slots[kObserverSlotCount];
  std::atomic<bool> m_active[kObserverSlotCount] = {};
  std::atomic<CWakeSignal*> m_wakes[kObserverSlotCount] = {};
  CSaveSchedule m_saveSchedule;
};

}  // namespace orun
