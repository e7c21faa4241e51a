/*
 * Adds the panel's own options to the shared client parser through a callback, then writes the
 * given login and server values into the profile. Parsing leaves the profile alone, so a profile
 * can be selected between the two calls.
 */
#include "deskset/DesksetCommandLine.h"

#include "deskset/PanelModel.h"

namespace orun {
namespace {

// Compares exactly with lower-case names, so an option must arrive in lower case to match. The
// pointer leads into line and lives no longer than it.
bool* FindFlag(DesksetCommandLine& line, const std::string& option) {
  if (option == "/debug") return &line.debug;
  if (option == "/nocallnotification") return &line.noCallNotification;
  if (option == "/nocontrols") return &line.noControls;
  if (option == "/groupptt") return &line.groupPtt;
  if (option == "/nodirectsound") return &line.noDirectSound;
  if (option == "/ipc_enable") return &line.ipcEnable;
  return nullptr;
}

}  // namespace

const char kDesksetUsage[] =
    "Usage: deskset [/profile NAME] [/ip_address HOST] [/ip_port N]\n"
    "               [/login_name NAME /login_password PASSWORD] [/debug] [/nocontrols]\n"
    "               [/groupptt] [/NoCallNotification] [/qx20|/qx21|/qx22|/qx30|/qx31|/qx40]\n"
    "               [/ipc_enable]\n"
    "Options are recognised in any letter case. The address, port and login given\n"
    "are written into the profile; the password may come from $ORUN_LOGIN_PASSWORD\n"
    "instead of /login_password.\n";

DesksetCommandLine ParseDesksetCommandLine(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> environmentPassword) {
  DesksetCommandLine line;
  // Assigns the shared base part alone, so the flags and the model that the callback sets in line
  // during parsing survive the assignment. Returning false tells the shared parser that the option
  // is not one of the panel's either.
  static_cast<ClientCommandLine&>(line) = ParseClientCommandLine(arguments, environmentPassword, [&](const std::string& option) {
    if (bool* flag = FindFlag(line, option)) {
      *flag = true;
    } else if (const PanelModelInfo* model = FindPanelModelByOption(option)) {
      line.panelModel = model->code;
    } else {
      return false;
    }
    return true;
  });
  return line;
}

ImposedSettings WriteImposedSettings(const DesksetCommandLine& commandLine, CProfileSettings& profile) {
  ImposedSettings imposed;
  // A password without a name changes nothing.
  if (!commandLine.loginName.empty()) {
    // A name without a password stores an empty password.
    profile.SetLoginCredentials(commandLine.loginName, commandLine.loginPassword.value_or(std::string()));
    imposed.fixedCredentials = true;
  }
  if (!commandLine.serverAddress.empty()) {
    profile.SetServerIPAddress(commandLine.serverAddress);
    imposed.fixedServer = true;
  }
  // Port 0 means none was given. Either an address or a port is enough to set fixedServer.
  if (commandLine.dataPort != 0) {
    profile.SetDataIpPort(commandLine.dataPort);
    imposed.fixedServer = true;
  }
  return imposed;
}

}  // namespace orun
