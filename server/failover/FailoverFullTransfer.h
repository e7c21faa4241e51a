#pragma once
// The whole configuration for a partner that has none (or an old one), in
// the order it stores it: system options, user-interface settings, system
// list, master credentials, the credentials list, the label list (its start,
// then every label), fixed groups, the selector and audio defaults, blocked
// and forced listens, both client-options defaults, then per local client
// its selectors, gains, audio settings and options (and a panel's restore
// rows), the last-connect times, and last the debug filter, whose arrival
// tells the partner it is configured.
//
// Threads: the link's connection thread, holding the store's read lock.
#include <vector>

#include "server/failover/CFailoverTransferBuffer.h"

namespace orun {

class CConfigurationData;
class CSessionTables;
class CFailoverRecordQueue;

void QueueFullConfiguration(CConfigurationData& config, CSessionTables* tables, CFailoverRecordQueue& records);

// The same records, in the same order, held in memory rather than sent
// (the debug filter left out): this server's configuration as the partner
// would receive it, to keep a copy of it in the "Configuration Archive".
std::vector<CFailoverTransferBuffer::Record> CaptureFullConfiguration(CConfigurationData& config,
                                                                      CSessionTables* tables);

}  // namespace orun
