#pragma once
// Overseer's command line: the options every client program shares
// (ClientCommandLine: "/Profile", "/ip_address", "/ip_port", "/login_name",
// "/login_password", the password also from $ORUN_LOGIN_PASSWORD) and the
// console's own "/Debug" (the main window's "Debug Log" button) and
// "/DebugLog" (the debug log file for the whole run). Any other argument,
// and a value the console cannot take (a port that is no 1..65535, a dotted
// address that is no IPv4 address, an option without its value), is noted
// in usage: the program says what it takes and ends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ClientCommandLine.h"

namespace orun {

class CConsoleSettings;

// What "--help" prints, and an unknown option's refusal after its line.
extern const char kConsoleUsage[];

struct ConsoleCommandLine : ClientCommandLine {
  bool debug = false;
  bool debugLog = false;
  // The login window shows the given login read-only.
  bool LoginGiven() const { return !loginName.empty(); }
  // The connection window leaves the server's address and port alone.
  bool ServerGiven() const { return !serverAddress.empty() || dataPort != 0; }
};

ConsoleCommandLine ParseConsoleCommandLine(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> environmentPassword);

// Writes what the command line gives into the profile selected for the run:
// the server's address and port, and the login name with its password
// (empty when none was given). A password without a name changes nothing.
void WriteCommandLineSettings(const ConsoleCommandLine& commandLine, CConsoleSettings& settings);

}  // namespace orun
