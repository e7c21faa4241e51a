/*
 * Fills in the identity that a device's link presents, taking the version from CSoftwareVersion in
 * packed form and moving the command line in uncopied.
 */
#include "portlink/PortlinkIdentity.h"

#include <utility>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"

namespace orun {

ClientProgramIdentity PortlinkIdentity(std::vector<std::string> commandLine) {
  ClientProgramIdentity identity;
  identity.applicationId = kApplicationIdPortlink;
  identity.packedVersion = CSoftwareVersion(true).GetPacked();
  identity.commandLine = std::move(commandLine);  // the update part keeps its short name
  return identity;
}

}  // namespace orun
