#pragma once
// Every kind of handler the server's data port serves: client, administration
// and tally (a failover peer is the failover port's, MakeFailoverHandler).
#include "server/link/CHandlerFactory.h"

namespace orun {

CConnectionHandler* MakeServerHandler(HandlerKind kind);

}  // namespace orun
