#pragma once
// The administration console's status answer (6005) from the system
// status figures, each figure held to its field's width.
#include "common/net/AdministrationMessages.h"
#include "server/admin/SystemStatusFigures.h"

namespace orun {

AdminSystemStatusPayload MakeSystemStatusPayload(const SystemStatusFigures& figures);

}  // namespace orun
