#pragma once
// The status this server sends its partner (7001 as primary, 7002 as
// secondary): its failover state, its logged-in clients and what its
// configuration is (ConfigurationRank); transferFollows announces that the
// whole configuration comes next.
//
// Threads: the failover link's connection thread; takes the store's read
// lock, so it is never called while that lock is held.
#include "server/services/IFailoverService.h"
#include "server/failover/FailoverMessages.h"

namespace orun {

FailoverStatusPayload MakeFailoverStatus(FailoverState local, bool transferFollows);
// The lineage message (7010) of this server's configuration.
FailoverLineagePayload MakeFailoverLineage(bool keptOwn);

}  // namespace orun
