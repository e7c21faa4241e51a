#pragma once
// The changes marked in the failover observer slot since the last pass,
// queued in the order the partner stores them: system options, master
// credentials, user-interface settings, client credentials, labels, fixed
// groups, client options, audio settings, selector assignments, selector
// volume gains, blocked and forced listens, panel clients' restore rows,
// last-connect times, the system list and, on request, the debug filter.
// Each mark is taken as its message is queued, so a change made meanwhile
// leaves a new mark for the next pass.
//
// Threads: the link's connection thread, holding the store's read lock.

namespace orun {

class CConfigurationData;
class CSessionTables;
class CFailoverRecordQueue;

// tables: the restore rows (none: no rows pushed); filterPush: the debug
// filter goes out last.
void PushFailoverChanges(CConfigurationData& config, CSessionTables* tables, CFailoverRecordQueue& records,
                         bool filterPush);

}  // namespace orun
