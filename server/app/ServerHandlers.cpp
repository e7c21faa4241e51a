#include "server/app/ServerHandlers.h"

#include "server/admin/COverseerConnectionHandler.h"
#include "server/link/CClientConnectionHandler.h"
#include "server/links/CDudurovUdivoradozaConnectionHandler.h"

namespace orun {

CConnectionHandler* MakeServerHandler(HandlerKind kind) {
  switch (kind) {
    case HandlerKind::Client: return CreateClientConnectionHandler();
    case HandlerKind::Administration: return CreateOverseerConnectionHandler();
    case HandlerKind::Tally: return CreateDudurovUdivoradozaConnectionHandler();
    // The data port refuses a failover peer before asking (CHandlerFactory):
    // the failover port has its own maker (MakeFailoverHandler).
    case HandlerKind::Failover:
    case HandlerKind::None: break;
  }
  return nullptr;
}

}  // namespace orun
