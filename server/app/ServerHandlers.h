#pragma once
// Every kind of handler the server's data port serves: client, administration,
// failover (the failover port's factory admits only that kind) and tally.
#include "server/link/CHandlerFactory.h"

namespace orun {

CConnectionHandler* MakeServerHandler(HandlerKind kind);

}  // namespace orun
