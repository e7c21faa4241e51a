/*
 * Writes a port failure to the activity log as up to three lines: the failure, advice chosen by
 * the error code, and the setting to change.
 */
#include "server/config/PortRefusal.h"

#include <cerrno>
#include <cstring>

#include "common/log/ActivityLog.h"
#include "platform/File.h"
#include "common/net/IpAddressText.h"

namespace orun {

void LogCannotListen(const char* protocol, std::uint32_t addressHost, std::uint16_t port, const char* purpose,
                     int error, const char* setting) {
  const std::string where = addressHost != 0 ? Ipv4Text(addressHost) + ":" + std::to_string(port)
                                             : "port " + std::to_string(port);
  // The error code comes in as a parameter rather than from errno, so building the text above
  // cannot alter it; 0 means no reason is known.
  LogActivity("***ERROR*** Cannot listen on %s %s for %s: %s.", protocol, where.c_str(), purpose,
              error != 0 ? std::strerror(error) : "unknown error");
  // Each its own line: an activity line holds at most kActivityLineChars.
  if (error == EACCES || error == EPERM) {
    LogActivity("Ports below 1024 need the right to bind them; give it once with: sudo setcap "
                "cap_net_bind_service,cap_sys_nice=+ep %s",
                CurrentProgramPath().c_str());
  } else if (error == EADDRINUSE) {
    LogActivity("Another program holds this port: stop it, or choose another port.");
  }
  // Logged for every error, including those without advice of their own.
  LogActivity("The port is chosen by %s.", setting);
}

}  // namespace orun
