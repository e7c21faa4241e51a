/*
 * Fills in the identity the console presents on its link, including the check that decides which
 * servers it accepts.
 */
#include "overseer/ConsoleIdentity.h"

#include <utility>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ApplicationIds.h"

namespace orun {

bool IsConsoleServerAccepted(std::uint32_t applicationId, std::uint32_t packedVersion) {
  return IsServerVersionAtLeast(applicationId, packedVersion, CSoftwareVersion(4, 3, 0, 32));
}

ClientProgramIdentity ConsoleProgramIdentity(std::vector<std::string> commandLine, std::uint32_t packedVersion) {
  ClientProgramIdentity identity;
  identity.applicationId = kApplicationIdOverseer;
  // Zero means the caller gave no version, so it can't be passed on as a real one.
  identity.packedVersion = packedVersion != 0 ? packedVersion : CSoftwareVersion(true).GetPacked();
  identity.shortName = "OVR";
  identity.commandLine = std::move(commandLine);
  // The function itself is stored, so the check runs whenever the identity's holder calls it.
  identity.acceptsServer = IsConsoleServerAccepted;
  return identity;
}

}  // namespace orun
