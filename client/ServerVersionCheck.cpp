/*
 * Judges a server by its application id first and its packed version second, so a high version
 * from a program that is no server does not pass.
 */
#include "client/ServerVersionCheck.h"

#include "common/net/ApplicationIds.h"

namespace orun {

bool IsServerVersionAtLeast(std::uint32_t applicationId, std::uint32_t packedVersion,
                            const CSoftwareVersion& lowest) {
  if (!IsServerApplicationId(applicationId)) return false;
  CSoftwareVersion server;
  server.SetPacked(packedVersion);
  return !server.IsOlderThan(lowest);
}

bool IsServerVersionAccepted(std::uint32_t applicationId, std::uint32_t packedVersion) {
  return IsServerVersionAtLeast(applicationId, packedVersion, CSoftwareVersion(3, 3, 1, 7));
}

}  // namespace orun
