#pragma once
// The process's trunk figures: the Telex trunking's parts and the running
// Delec trunking thread.
//
// Threads: any thread.
#include "server/services/TrunkingStatus.h"

namespace orun {

const ITrunkingStatus& ProcessTrunkingStatus();

}  // namespace orun
