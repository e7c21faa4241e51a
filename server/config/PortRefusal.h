#pragma once
// The operator's lines when Crossbar cannot serve one of its ports. A plain
// user meets them first: the default ports lie below 1024, which only a
// program with the right to bind them may use, and until now the reason
// reached only the debug log.
#include <cstdint>
#include <string>

namespace orun {

// Logs to the activity log (and so the console) that the port cannot be
// served and why ("***ERROR*** Cannot listen on TCP port 1000 for client
// connections: Permission denied."), then the way out for that error: the
// capability that lets this program bind ports below 1024, or another
// program holding the port; and in every case the setting that chooses
// another port (setting: "IP_PORT_FOR_PRIMARY_SERVER_DATA in
// SystemConfiguration.txt", say). addressHost 0: every local address.
void LogCannotListen(const char* protocol, std::uint32_t addressHost, std::uint16_t port, const char* purpose,
                     int error, const char* setting);

}  // namespace orun
