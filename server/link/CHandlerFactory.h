#pragma once
// Chooses and creates the handler for a peer once its first message has
// named its program. Each listening port has its own factory:
//   data port      client, administration and tally handlers only;
//   failover port  failover handlers only, and only for a peer whose address
//                  is the configured partner server's.
// Anything else (unknown ids, id 0, a failover id on the data port, a family
// shutting down) yields no handler, and the connection is closed. The
// handlers themselves come from the maker the factory is given: the layer
// that starts the listener knows the kinds it serves (the application all of
// them, the failover thread its own; null: none).
//
// Threads: a factory is a small value copied into every connection thread;
// Create runs on that thread.
#include <cstdint>
#include <string>

#include "common/link/CConnectionHandler.h"
#include "server/services/ApplicationTable.h"

namespace orun {

enum class ListenerPort : std::uint8_t { Data, Failover };

// A new handler of this kind (owned by the caller), or null.
using HandlerMaker = CConnectionHandler* (*)(HandlerKind kind);

// The client handler for the kind Client, none for any other.
CConnectionHandler* MakeClientHandler(HandlerKind kind);

struct CreatedHandler {
  CConnectionHandler* handler = nullptr;  // owned by the caller
  int bufferBytes = 0;
  bool keepAlives = false;
};

class CHandlerFactory {
 public:
  static CHandlerFactory ForDataPort(HandlerMaker make) { return CHandlerFactory(ListenerPort::Data, 0, make); }
  // partnerAddressHost: the partner server's address (host order); 0
  // (none configured) admits nobody.
  static CHandlerFactory ForFailoverPort(std::uint32_t partnerAddressHost, HandlerMaker make) {
    return CHandlerFactory(ListenerPort::Failover, partnerAddressHost, make);
  }

  // A handler for the peer, or none (traced with peerText).
  CreatedHandler Create(std::uint32_t applicationId, std::uint32_t packedVersion, std::uint32_t peerAddressHost,
                        const std::string& peerText) const;

  ListenerPort Port() const { return m_port; }

 private:
  CHandlerFactory(ListenerPort port, std::uint32_t partnerAddressHost, HandlerMaker make)
      : m_port(port), m_partnerAddress(partnerAddressHost), m_make(make) {}

  ListenerPort m_port;
  std::uint32_t m_partnerAddress;
  HandlerMaker m_make;
};

}  // namespace orun
