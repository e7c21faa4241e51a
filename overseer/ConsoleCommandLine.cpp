#include "overseer/ConsoleCommandLine.h"

#include "overseer/CConsoleSettings.h"

namespace orun {

ConsoleCommandLine ParseConsoleCommandLine(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> environmentPassword) {
  ConsoleCommandLine line;
  static_cast<ClientCommandLine&>(line) =
      ParseClientCommandLine(arguments, environmentPassword, [&line](const std::string& option) {
        if (option == "/debug") line.debug = true;
        if (option == "/debuglog") line.debugLog = true;
      });
  return line;
}

void WriteCommandLineSettings(const ConsoleCommandLine& commandLine, CConsoleSettings& settings) {
  if (!commandLine.serverAddress.empty()) (void)settings.SetServerIPAddress(commandLine.serverAddress);
  if (commandLine.dataPort != 0) (void)settings.SetDataIpPort(commandLine.dataPort);
  if (commandLine.LoginGiven()) {
    (void)settings.SetUserName(commandLine.loginName);
    (void)settings.SetPassword(commandLine.loginPassword.value_or(std::string()));
  }
}

}  // namespace orun
