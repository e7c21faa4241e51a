#pragma once
// The data port's handlers for tests of consoles beside clients.
#include "server/admin/COverseerConnectionHandler.h"
#include "server/link/CHandlerFactory.h"

namespace orun::test {

inline CConnectionHandler* MakeConsoleOrClientHandler(HandlerKind kind) {
  return kind == HandlerKind::Administration ? CreateOverseerConnectionHandler() : MakeClientHandler(kind);
}

}  // namespace orun::test
