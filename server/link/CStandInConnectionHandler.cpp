/*
 * Creates and runs a handler that counts and traces what arrives and sends nothing back. Creation
 * enters the family before the handler exists; from then on the state pass watches the family and
 * requests the close once it shuts down.
 */
#include "server/link/CStandInConnectionHandler.h"

#include <new>

#include "common/net/MessageCatalogue.h"
#include "common/log/Trace.h"

namespace orun {

namespace {

// Each successful Enter needs exactly one Leave. The handler's destructor gives it back, but a
// failed allocation leaves no object to destroy, so that path calls Leave itself.
CConnectionHandler* CreateIn(CHandlerFamily& family) {
  if (!family.Enter()) return nullptr;
  auto* handler = new (std::nothrow) CStandInConnectionHandler(family);
  if (handler == nullptr) {
    family.Leave();
    TraceError(TraceCode(kTraceConnectionHandler), "***ERROR*** Unable to allocate a %s Connection handler",
               family.Name());
  }
  return handler;
}

}  // namespace

void CStandInConnectionHandler::OnMessage(std::uint16_t id, std::uint16_t, const std::uint8_t*, int length) {
  m_received.fetch_add(1, std::memory_order_acq_rel);
  TraceDetail(TraceCode(kTraceConnectionHandler), "[%s] %s handler: %s (Size: %d) not served yet",
              GetPeerText().c_str(), m_family.Name(), MessageName(id), length);
}

void CStandInConnectionHandler::ProcessState() {
  // The second test keeps later passes from requesting the close again.
  if (m_family.IsShuttingDown() && !IsCloseRequested()) RequestClose();
}

CConnectionHandler* CreateDudurovUdivoradozaConnectionHandler() { return CreateIn(TallyHandlerFamily()); }

}  // namespace orun
