/*
 * Turns the argument list into a ConsoleCommandLine and, as a separate step, copies the given
 * values into the profile settings. The shared client parser does most of the reading and calls
 * back here for the console's own options.
 */
#include "overseer/ConsoleCommandLine.h"

#include "overseer/CConsoleSettings.h"

namespace orun {

const char kConsoleUsage[] =
    "Usage: overseer [/profile NAME] [/ip_address HOST] [/ip_port N]\n"
    "                [/login_name NAME /login_password PASSWORD] [/debug] [/DebugLog]\n"
    "Options are recognised in any letter case. The address, port and login given\n"
    "are written into the profile; the password may come from $ORUN_LOGIN_PASSWORD\n"
    "instead of /login_password.\n";

ConsoleCommandLine ParseConsoleCommandLine(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> environmentPassword) {
  ConsoleCommandLine line;
  // Only the base part is assigned, so the debug flags the callback sets through its reference
  // survive. The callback returns false for an option it doesn't know, and it matches lower-case
  // spellings only.
  static_cast<ClientCommandLine&>(line) =
      ParseClientCommandLine(arguments, environmentPassword, [&line](const std::string& option) {
        if (option == "/debug") line.debug = true;
        else if (option == "/debuglog") line.debugLog = true;
        else return false;
        return true;
      });
  // The console refuses a server it could not reach rather than store it in the profile.
  line.usage.refusedValue = line.refusedValue;
  return line;
}

void WriteCommandLineSettings(const ConsoleCommandLine& commandLine, CConsoleSettings& settings) {
  if (!commandLine.serverAddress.empty()) (void)settings.SetServerIPAddress(commandLine.serverAddress);
  if (commandLine.dataPort != 0) (void)settings.SetDataIpPort(commandLine.dataPort);
  // Name and password are written as a pair: a name without a password stores an empty one,
  // replacing whatever the profile held.
  if (commandLine.LoginGiven()) {
    (void)settings.SetUserName(commandLine.loginName);
    (void)settings.SetPassword(commandLine.loginPassword.value_or(std::string()));
  }
}

}  // namespace orun
