#pragma once
// Deskset's command line: the options an installer, a kiosk script or an
// operator starts the panel with, and what they impose on the profile.
//
// Options are compared as lower-cased copies, so any letter case works;
// values keep their case. An option that needs a value but stands last is
// ignored, a value longer than its limit is cut at a character boundary, and
// unknown arguments are ignored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/CProfileSettings.h"

namespace orun {

// Longest values kept, in characters.
inline constexpr std::size_t kMaxServerAddressChars = 50;
inline constexpr std::size_t kMaxLoginNameChars = 20;
inline constexpr std::size_t kMaxLoginPasswordChars = 20;

struct DesksetCommandLine {
  std::string programPath;   // argument 0
  std::string programFolder; // argument 0 up to its last '/' (empty without one)
  // The arguments as started, with every "/login_password" and its value
  // left out: what may be shown, traced or handed on.
  std::vector<std::string> keptCommandLine;

  bool debug = false;
  bool noCallNotification = false;
  bool noControls = false;
  bool groupPtt = false;
  bool noDirectSound = false;  // accepted; nothing depends on it
  bool ipcEnable = false;
  std::uint8_t panelModel = 10;  // a desktop unless a model option says otherwise

  std::string profile;          // empty: the stored choice
  std::string serverAddress;    // empty: not given
  std::uint32_t dataPort = 0;   // 0: not given (or not a usable port)
  std::string loginName;        // empty: not given
  std::optional<std::string> loginPassword;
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

// The command line a relaunch after a software update gets: the kept one
// with the password added back, which the launch moves into the
// installer's environment (never onto a command line).
std::vector<std::string> RelaunchCommandLine(const DesksetCommandLine& commandLine);

}  // namespace orun
