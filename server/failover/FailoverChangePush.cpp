/*
 * Moves changes marked for the failover observer out of the configuration's change tracker, and
 * out of the selector state tables' own marks, into the record queue for the partner. A pass goes
 * through the kinds in a fixed order. Kinds with many members have a summary mark that is tested
 * first, so their members are searched only when it was set. The queue is handed an index or a
 * flag, not the changed data itself.
 */
#include "server/failover/FailoverChangePush.h"

#include "common/records/ClientTypes.h"
#include "server/config/CConfigurationData.h"
#include "server/failover/CFailoverRecordQueue.h"
#include "server/session/CSessionTables.h"

namespace orun {

namespace {

constexpr int kSlot = kObserverFailover;

// Each marked member of a family, its mark taken as it goes out.
template <typename Queue>
void TakeMembers(CConfigurationChangeTracker& tracker, ChangeItem item, Queue queue) {
  // The search resumes behind the member just taken, so one marked again meanwhile waits for the
  // next pass and cannot keep this loop going.
  for (int index = tracker.TakeNext(kSlot, item, 0); index >= 0; index = tracker.TakeNext(kSlot, item, index + 1))
    queue(index);
}

// A family of client records with a default: the default, then each client.
template <typename Queue>
void TakeClientRecords(CConfigurationChangeTracker& tracker, ChangeItem summary, ChangeItem item, Queue queue) {
  // The summary is cleared before the members are searched. Clearing it afterwards could wipe the
  // mark of a change made during the search and leave its member unsent.
  if (!tracker.TestAndClear(kSlot, summary, 0)) return;
  // The default sits at index -1, which TakeMembers never reaches because it starts at 0.
  if (tracker.TestAndClear(kSlot, item, -1)) queue(-1);
  TakeMembers(tracker, item, queue);
}

void PushRestoreRows(const CConfigurationData& config, CSessionTables& tables, CFailoverRecordQueue& records,
                     bool talk) {
  CSelectorStateTable& states = talk ? tables.TalkStates() : tables.ListenStates();
  for (int client = 0; client < kMaxClients; ++client) {
    // The mark is taken before the type is tested, so a client that is no panel loses its mark
    // without a row. The other way round the mark would linger and send a row if the client later
    // became a panel.
    if (states.TakeFailoverMark(client) && IsPanelType(config.ClientTypeOf(client)))
      records.RestoreRow(tables, client, talk);
  }
}

}  // namespace

void PushFailoverChanges(CConfigurationData& config, CSessionTables* tables, CFailoverRecordQueue& records,
                         bool filterPush) {
  CConfigurationChangeTracker& tracker = config.ChangeTracker();
  if (tracker.TestAndClear(kSlot, ChangeItem::SystemOptions, 0)) records.SystemOptions();
  // -1 selects the master credentials; the same call with a client's index sends that client's.
  if (tracker.TestAndClear(kSlot, ChangeItem::MasterCredentials, 0)) records.Credentials(-1);
  if (tracker.TestAndClear(kSlot, ChangeItem::UserInterfaceSettings, 0)) records.UserInterfaceSettings();
  if (tracker.TestAndClear(kSlot, ChangeItem::SomeCredentials, 0))
    TakeMembers(tracker, ChangeItem::ClientCredentials, [&](int client) { records.Credentials(client); });
  // The tracker counts labels from 0 while the queue takes label ids, which begin at
  // kFirstLabelId.
  if (tracker.TestAndClear(kSlot, ChangeItem::SomeLabel, 0))
    TakeMembers(tracker, ChangeItem::Label, [&](int index) { records.Label(index + kFirstLabelId); });
  if (tracker.TestAndClear(kSlot, ChangeItem::SomeFixedGroup, 0))
    TakeMembers(tracker, ChangeItem::FixedGroup, [&](int group) { records.FixedGroup(group); });
  TakeClientRecords(tracker, ChangeItem::SomeClientOptions, ChangeItem::ClientOptions,
                    [&](int index) { records.ClientOptions(index); });
  TakeClientRecords(tracker, ChangeItem::SomeAudioSettings, ChangeItem::AudioSettings,
                    [&](int index) { records.AudioSettings(index); });
  TakeClientRecords(tracker, ChangeItem::SomeSelectorAssignments, ChangeItem::SelectorAssignments,
                    [&](int index) { records.SelectorAssignments(index); });
  if (tracker.TestAndClear(kSlot, ChangeItem::SomeSelectorVolumeGains, 0))
    TakeMembers(tracker, ChangeItem::SelectorVolumeGains, [&](int client) { records.SelectorVolumeGains(client); });
  if (tracker.TestAndClear(kSlot, ChangeItem::BlockedListenSets, 0)) records.ListenPairs(true);
  if (tracker.TestAndClear(kSlot, ChangeItem::ForcedListenSets, 0)) records.ListenPairs(false);
  if (tables != nullptr) {
    PushRestoreRows(config, *tables, records, true);
    PushRestoreRows(config, *tables, records, false);
  }
  // LastConnectTimes is the summary mark here, and LastConnectTime holds the members.
  if (tracker.TestAndClear(kSlot, ChangeItem::LastConnectTimes, 0))
    TakeMembers(tracker, ChangeItem::LastConnectTime, [&](int client) { records.LastConnectTime(client); });
  if (tracker.TestAndClear(kSlot, ChangeItem::SystemList, 0)) records.SystemList();
  if (filterPush) records.DebugFilter();
}

}  // namespace orun
