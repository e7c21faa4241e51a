#pragma once
// What a device's session core refers to, built before it (a session
// derives from this first): the device's link to Crossbar, announcing
// Portlink, and the profile key that names the servers.
//
// Threads: the user-interface thread (the link's own threads as IServerLink).
#include <string>
#include <vector>

#include "portlink/CDeviceRegistry.h"
#include "portlink/IDeviceLink.h"
#include "portlink/PortlinkIdentity.h"

namespace orun {

class CClientConfigurationData;

struct DeviceLinkParts {
  DeviceLinkParts(CClientConfigurationData& tables, int device, std::vector<std::string> commandLine)
      : link(PortlinkIdentity(std::move(commandLine)), tables, device) {}
  CDeviceLink link;
  CDeviceRegistry profile{CDeviceRegistry::kProfileKey};
};

}  // namespace orun
