#pragma once
// Who a client program says it is on every link, and how it judges the
// server that answers: the application id, its own packed version, the
// short name its update folders carry, its command line (handed to an
// installer that asks for it) and its test of the server's version.
#include <cstdint>
#include <string>
#include <vector>

#include "client/ServerVersionCheck.h"

namespace orun {

struct ClientProgramIdentity {
  std::uint32_t applicationId = 0;
  // The new form, platform Windows x86 as every program here sends it:
  // CSoftwareVersion(true).GetPacked().
  std::uint32_t packedVersion = 0;
  std::string shortName = "DSK";
  // The program's path, then its arguments, as it was started.
  std::vector<std::string> commandLine;
  bool (*acceptsServer)(std::uint32_t applicationId, std::uint32_t packedVersion) = IsServerVersionAccepted;
};

}  // namespace orun
