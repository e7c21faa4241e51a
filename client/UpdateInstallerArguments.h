#pragma once
// The arguments an installer of launch mode 2 receives: the program's own
// command line (its path, then its arguments). The login password is taken
// out of it, as every user of the machine can read a command line, and
// travels in the installer's environment instead (readable only by the same
// user), where the client programs' command-line reading looks for it in
// place of "/login_password".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orun {

inline constexpr std::string_view kLoginPasswordVariable = "ORUN_LOGIN_PASSWORD";
inline constexpr std::string_view kLoginPasswordOption = "/login_password";

struct InstallerArguments {
  std::vector<std::string> arguments;
  bool hasPassword = false;
  std::string password;
};

// Removes every "/login_password" (any case) and the value after it; the
// last value given is the password.
InstallerArguments BuildInstallerArguments(const std::vector<std::string>& commandLine);

// The password a software update's relaunch hands over; taken out of the
// environment at once, so no program started later inherits it.
std::optional<std::string> TakeEnvironmentPassword();

}  // namespace orun
