#pragma once
// The running process's server-wide figures: the application's start time,
// the processor-load meter, the published failover state and the trunk
// figures.
//
// Threads: any thread.
#include "server/services/ServerStatus.h"

namespace orun {

const IServerStatus& ProcessServerStatus();

}  // namespace orun
