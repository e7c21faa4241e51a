#include "server/app/ServerHandlers.h"

#include "server/admin/COverseerConnectionHandler.h"
#include "server/failover/CSecondaryFailoverConnectionHandler.h"
#include "server/link/CClientConnectionHandler.h"
#include "server/links/CDudurovUdivoradozaConnectionHandler.h"

namespace orun {

CConnectionHandler* MakeServerHandler(HandlerKind kind) {
  switch (kind) {
    case HandlerKind::Client: return CreateClientConnectionHandler();
    case HandlerKind::Administration: return CreateOverseerConnectionHandler();
    case HandlerKind::Failover: return CreateFailoverConnectionHandler();
    case HandlerKind::Tally: return CreateDudurovUdivoradozaConnectionHandler();
    case HandlerKind::None: break;
  }
  return nullptr;
}

}  // namespace orun
