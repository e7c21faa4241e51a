#pragma once
// Who Portlink says it is on every device's link: its application id and
// packed version, with the update part's short name and the command line an
// update's installer relaunches.
#include <string>
#include <vector>

#include "client/ClientProgramIdentity.h"

namespace orun {

ClientProgramIdentity PortlinkIdentity(std::vector<std::string> commandLine);

}  // namespace orun
