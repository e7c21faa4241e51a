#pragma once
// The client programs' connection thread (Deskset, Portlink, Overseer): the
// framed link of CLink with no first-message logic of its own, on a thread
// of its own. The session owns the socket and the handler; it starts the
// thread after connecting and ends the link with
// CConnectionHandler::Disconnect, then stops (or lets go of) the thread.
//
// A keep-alive from the server announces its receive time-out; this side
// adopts it (within ClampPeerTimeoutMs) as its own, so both ends wait alike.
//
// Threads: as CLinkThread.
#include <memory>

#include "common/link/CLinkThread.h"

namespace orun {

class CConnectionThread final : public CLinkThread {
 public:
  // bufferBytes: 100,000 for every client link.
  CConnectionThread(CIpSocket& socket, CConnectionHandler& handler, int bufferBytes = kLinkBufferBytes)
      : CLinkThread(std::make_unique<CLink>(socket, &handler, false, bufferBytes)) {}
};

}  // namespace orun
