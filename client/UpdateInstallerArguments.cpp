/*
 * Moves the login password out of an installer's arguments, and takes one back from the
 * environment.
 */
#include "client/UpdateInstallerArguments.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace orun {
namespace {

bool IsPasswordOption(const std::string& argument) {
  // The four-iterator form also compares lengths, so a longer argument that starts with the option
  // is no match. Only the argument is lowered, so the option constant must stay in lower case.
  return std::equal(argument.begin(), argument.end(), kLoginPasswordOption.begin(), kLoginPasswordOption.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

InstallerArguments BuildInstallerArguments(const std::vector<std::string>& commandLine) {
  InstallerArguments result;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    if (IsPasswordOption(commandLine[i])) {
      result.hasPassword = true;
      // An option with nothing after it still sets hasPassword, with an empty password.
      result.password = i + 1 < commandLine.size() ? commandLine[i + 1] : std::string();
      ++i;
      continue;
    }
    result.arguments.push_back(commandLine[i]);
  }
  return result;
}

std::optional<std::string> TakeEnvironmentPassword() {
  const std::string name(kLoginPasswordVariable);
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
  std::string password = value;
  unsetenv(name.c_str());
  return password;
}

}  // namespace orun
