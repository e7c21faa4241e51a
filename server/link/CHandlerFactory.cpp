/*
 * Turns the application id a peer has named into a handler by passing it through a row of checks:
 * a known id, the right port, for failover the partner's address, and last a maker that yields an
 * object. The first check that fails traces its reason and returns an empty CreatedHandler, whose
 * null handler means there is nothing to serve.
 */
#include "server/link/CHandlerFactory.h"

#include "common/log/Trace.h"
#include "common/net/IpAddressText.h"
#include "server/link/CClientConnectionHandler.h"

namespace orun {

namespace {
constexpr std::uint32_t kTrace = TraceCode(kTraceConnectionHandler);
}  // namespace

CConnectionHandler* MakeClientHandler(HandlerKind kind) {
  return kind == HandlerKind::Client ? CreateClientConnectionHandler() : nullptr;
}

CreatedHandler CHandlerFactory::Create(std::uint32_t applicationId, std::uint32_t packedVersion,
                                       std::uint32_t peerAddressHost, const std::string& peerText) const {
  const ApplicationEntry* entry = FindApplicationEntry(applicationId);
  if (entry == nullptr) {
    TraceError(kTrace, "[%s] ***ERROR*** Unknown Application ID: 0x%08x ... Closing connection", peerText.c_str(),
               applicationId);
    return {};
  }
  const bool failoverPeer = entry->kind == HandlerKind::Failover;
  // Both sides are booleans, so this one comparison refuses a failover id on the data port and any
  // other kind on the failover port.
  if (failoverPeer != (m_port == ListenerPort::Failover)) {
    TraceError(kTrace, "[%s] ***ERROR*** %s (App ID: 0x%08x) not served on the %s port ... Closing connection",
               peerText.c_str(), entry->peer, applicationId, m_port == ListenerPort::Failover ? "failover" : "data");
    return {};
  }
  // The 0 is tested first, so a peer address of 0 cannot match a partner that was never
  // configured.
  if (failoverPeer && (m_partnerAddress == 0 || peerAddressHost != m_partnerAddress)) {
    TraceError(kTrace, "[%s] ***ERROR*** Failover peer is not the partner server (%s) ... Closing connection",
               peerText.c_str(), m_partnerAddress == 0 ? "none configured" : Ipv4Text(m_partnerAddress).c_str());
    return {};
  }
  CConnectionHandler* handler = m_make != nullptr ? m_make(entry->kind) : nullptr;
  if (handler == nullptr) {
    TraceWarning(kTrace, "[%s] No %s handler available (shutting down) ... Closing connection", peerText.c_str(),
                 entry->peer);
    return {};
  }
  return {handler, entry->bufferBytes, SendsKeepAlives(applicationId, packedVersion)};
}

}  // namespace orun
