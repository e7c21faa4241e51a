#pragma once
// Who Overseer says it is on its link, and the servers it accepts: one of
// the server programs at 4.3.0-32 or later. Its update folders carry "OVR".
#include <cstdint>
#include <string>
#include <vector>

#include "client/ClientProgramIdentity.h"

namespace orun {

bool IsConsoleServerAccepted(std::uint32_t applicationId, std::uint32_t packedVersion);

// packedVersion 0: the program's own version.
ClientProgramIdentity ConsoleProgramIdentity(std::vector<std::string> commandLine, std::uint32_t packedVersion = 0);

}  // namespace orun
