#pragma once
// Deskset's command line: the options an installer, a kiosk script or an
// operator starts the panel with, and what they impose on the profile. The
// shared options are read as ClientCommandLine reads them; an unknown
// argument is noted in usage, and the program says what it takes and ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/CProfileSettings.h"
#include "client/ClientCommandLine.h"

namespace orun {

// What "--help" prints, and an unknown option's refusal after its line.
extern const char kDesksetUsage[];

// The options every client program shares, and the panel's own.
struct DesksetCommandLine : ClientCommandLine {
  bool debug = false;
  bool noCallNotification = false;
  bool noControls = false;
  bool groupPtt = false;
  bool noDirectSound = false;  // accepted; nothing depends on it
  bool ipcEnable = false;
  std::uint8_t panelModel = 10;  // a desktop unless a model option says otherwise
};

// environmentPassword: $ORUN_LOGIN_PASSWORD, which the software update's
// relaunch sets in place of "/login_password" (it wins over the option).
DesksetCommandLine ParseDesksetCommandLine(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> environmentPassword);

// What the command line imposes, after the profile was selected.
struct ImposedSettings {
  bool fixedCredentials = false;  // the login edits show the given values read-only
  bool fixedServer = false;       // the configuration dialog leaves address and port alone
};
ImposedSettings WriteImposedSettings(const DesksetCommandLine& commandLine, CProfileSettings& profile);

}  // namespace orun
