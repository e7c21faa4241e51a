#pragma once
// What the parts of one client connection handler share: the environment
// (configuration, tables, sessions), the services still stand-ins, the
// paced front of the outgoing queue, and the link's state as login sets it.
//
// Threads: owned by the handler; used only on its connection thread.
#include <cstdint>
#include <string>

#include "common/base/CSoftwareVersion.h"
#include "common/net/CPacedQueue.h"
#include "server/link/ClientHandlerServices.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

class CClientSession;
class CConfigurationData;

struct ClientHandlerContext {
  ClientHandlerContext(const SessionEnvironment& sessionEnvironment, IClientHandlerServices& handlerServices)
      : environment(sessionEnvironment), services(handlerServices) {}

  const SessionEnvironment& environment;
  IClientHandlerServices& services;
  CPacedQueue out;
  int client = -1;                    // -1 until login
  CClientSession* session = nullptr;  // null until login
  std::string displayName;            // empty until login, then the label's text
  std::uint32_t applicationId = 0;
  std::uint32_t packedVersion = 0;
  CSoftwareVersion version;           // the peer's, unpacked from packedVersion
  std::uint32_t peerAddress = 0;  // host order
  std::uint16_t peerPort = 0;
  std::string peerText;

  CConfigurationData& Config() const { return *environment.configuration; }
  bool IsLoggedIn() const { return client >= 0 && session != nullptr; }
  // Every trace line of the handler starts with "[" this "]".
  const char* Name() const { return displayName.empty() ? peerText.c_str() : displayName.c_str(); }
};

}  // namespace orun
