#pragma once
// A device's link to Crossbar (IServerLink) started for a device's session.
// CDeviceLink is the real one: Portlink's login part in the clients' server
// connection handler, announcing Portlink.
//
// Threads: as IServerLink.
#include <string>

#include "client/CServerConnectionHandler.h"
#include "client/CServerLink.h"
#include "client/IServerLink.h"
#include "portlink/CPortlinkLoginSubHandler.h"
#include "portlink/IDeviceSession.h"

namespace orun {

class IDeviceLink : public IServerLink {
 public:
  // Gives the login part the credentials and the device and starts the
  // connection thread on the connected socket; false when it cannot start.
  virtual bool Start(const std::string& name, const std::string& password, IDeviceSession& session) = 0;
};

// Built with (ClientProgramIdentity, tables, device number).
using CDeviceLink = CServerLink<CServerConnectionHandler<CPortlinkLoginSubHandler>, IDeviceLink, IDeviceSession>;

}  // namespace orun
