#pragma once
// The registrar's start options: the argument vector CRepro builds and
// StartRepro reads back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orun {

enum class SipLogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

struct ReproOptions {
  std::string databasePath;
  std::uint16_t udpPort = 5060;
  std::uint16_t tcpPort = 5060;
  SipLogLevel logLevel = SipLogLevel::Warning;
  std::string logFilename;
  std::string recordRouteUri;  // "sip:host:port"
  bool disableAuth = false;
  bool allowBadRegistration = false;
};

// Entry 0 is a program name; the rest "--Name=value". Null on an unknown
// option, a bad value or anything opened that this registrar does not serve
// (IPv6, TLS, WebSocket, DTLS, HTTP).
std::optional<ReproOptions> ParseReproArguments(const std::vector<std::string>& arguments);

}  // namespace orun
