#pragma once
// What every client program's command line shares: the program's path and
// folder, the profile, the server's address and port and the login, and the
// arguments as started without the password ("/login_password" and its
// value), which may be shown, traced or handed to an update installer.
//
// Options are compared as lower-cased copies, so any letter case works;
// values keep their case. An option that needs a value but stands last is
// ignored, a value longer than its limit is cut at a character boundary, a
// port other than a plain decimal 1..65535 (or 0) and a dotted address that
// is no IPv4 address count as not given (refusedValue says why), and every
// other argument goes to the program's own flags; one they do not know is
// noted in usage (the program then says what it takes and ends).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/CommandLineUsage.h"

namespace orun {

// Longest values kept, in characters.
inline constexpr std::size_t kMaxServerAddressChars = 50;
inline constexpr std::size_t kMaxLoginNameChars = 20;
inline constexpr std::size_t kMaxLoginPasswordChars = 20;
inline constexpr std::size_t kMaxCommandLineProfileChars = 50;

struct ClientCommandLine {
  std::string programPath;   // argument 0
  std::string programFolder; // argument 0 up to its last '/' (empty without one)
  std::vector<std::string> keptCommandLine;

  std::string profile;          // empty: the stored choice
  std::string serverAddress;    // empty: not given
  std::uint32_t dataPort = 0;   // 0: not given (or not a usable port)
  std::string loginName;        // empty: not given
  std::optional<std::string> loginPassword;
  CommandLineUsage usage;       // "--help", "-h" or an argument no one knows
  // The first value option whose value cannot be taken, and why ("/ip_port
  // 70000 is not a port (1 to 65535)", "/ip_port needs a value"); the
  // option then counts as not given. A program that refuses such a line
  // moves it into usage.refusedValue.
  std::optional<std::string> refusedValue;
};

// flag: called with every other argument, lower-cased; false when the
// program does not know it. environmentPassword:
// $ORUN_LOGIN_PASSWORD, which the software update's relaunch sets in place
// of "/login_password" (it wins over the option).
ClientCommandLine ParseClientCommandLine(const std::vector<std::string>& arguments,
                                         std::optional<std::string_view> environmentPassword,
                                         const std::function<bool(const std::string& option)>& flag);

// The command line a relaunch after a software update gets: the kept one
// with the password added back, which the launch moves into the
// installer's environment (never onto a command line).
std::vector<std::string> RelaunchCommandLine(const ClientCommandLine& commandLine);

}  // namespace orun
