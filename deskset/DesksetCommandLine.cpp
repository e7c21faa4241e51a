#include "deskset/DesksetCommandLine.h"

#include "deskset/PanelModel.h"

namespace orun {
namespace {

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

DesksetCommandLine ParseDesksetCommandLine(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> environmentPassword) {
  DesksetCommandLine line;
  static_cast<ClientCommandLine&>(line) = ParseClientCommandLine(arguments, environmentPassword, [&](const std::string& option) {
    if (bool* flag = FindFlag(line, option)) *flag = true;
    else if (const PanelModelInfo* model = FindPanelModelByOption(option)) line.panelModel = model->code;
  });
  return line;
}

ImposedSettings WriteImposedSettings(const DesksetCommandLine& commandLine, CProfileSettings& profile) {
  ImposedSettings imposed;
  // A password without a name changes nothing.
  if (!commandLine.loginName.empty()) {
    profile.SetLoginCredentials(commandLine.loginName, commandLine.loginPassword.value_or(std::string()));
    imposed.fixedCredentials = true;
  }
  if (!commandLine.serverAddress.empty()) {
    profile.SetServerIPAddress(commandLine.serverAddress);
    imposed.fixedServer = true;
  }
  if (commandLine.dataPort != 0) {
    profile.SetDataIpPort(commandLine.dataPort);
    imposed.fixedServer = true;
  }
  return imposed;
}

}  // namespace orun
