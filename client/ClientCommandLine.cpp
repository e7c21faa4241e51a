/*
 * Reads a client's arguments in one pass and builds two things side by side: the values with their
 * limits applied, and the list of arguments as typed, without the password option.
 * ParseClientCommandLine hands known value options to StoreValue and offers the rest to the
 * caller's flag function. Refuse records a problem with a value for the caller to act on.
 * RelaunchCommandLine later starts from the kept list.
 */
#include "client/ClientCommandLine.h"

#include <algorithm>
#include <cctype>

#include "client/UpdateInstallerArguments.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"

namespace orun {
namespace {

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: tolower is undefined for most negative values, which
  // bytes above 127 can be as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string CutToChars(std::string_view text, std::size_t maxChars) {
  return std::string(text.substr(0, Utf8PrefixBytes(text, maxChars)));
}

// A port is a plain decimal 1..65535; anything else gives 0 (not given).
std::uint32_t ParsePort(std::string_view text) {
  // Five digits at most, so the number stays below 100,000 and cannot overflow; "70000" passes
  // here and fails the range check at the end.
  if (text.empty() || text.size() > 5) return 0;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return port <= 65535 ? port : 0;
}

enum class ValueOption { None, Profile, Address, Port, Name, Password };

ValueOption FindValueOption(const std::string& option) {
  if (option == "/profile") return ValueOption::Profile;
  if (option == "/ip_address") return ValueOption::Address;
  if (option == "/ip_port") return ValueOption::Port;
  if (option == "/login_name") return ValueOption::Name;
  if (option == kLoginPasswordOption) return ValueOption::Password;
  return ValueOption::None;
}

// Only digits and dots: meant as an IPv4 address, not as a host name.
bool LooksDotted(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

void Refuse(ClientCommandLine& line, std::string why) {
  // The first reason stays; later ones do not replace it.
  if (!line.refusedValue) line.refusedValue = std::move(why);
}

void StoreValue(ClientCommandLine& line, ValueOption option, const std::string& name, std::string_view value) {
  switch (option) {
    case ValueOption::Profile: line.profile = CutToChars(value, kMaxCommandLineProfileChars); break;
    case ValueOption::Address:
      if (LooksDotted(value) && Ipv4FromText(value) == kInvalidIpv4) {
        Refuse(line, name + " " + std::string(value) + " is not an IPv4 address");
        break;
      }
      line.serverAddress = CutToChars(value, kMaxServerAddressChars);
      break;
    case ValueOption::Port:
      line.dataPort = ParsePort(value);
      // 0 stands for "not given".
      if (line.dataPort == 0 && value != "0") Refuse(line, name + " " + std::string(value) + " is not a port (1 to 65535)");
      break;
    case ValueOption::Name: line.loginName = CutToChars(value, kMaxLoginNameChars); break;
    case ValueOption::Password: line.loginPassword = CutToChars(value, kMaxLoginPasswordChars); break;
    case ValueOption::None: break;
  }
}

}  // namespace

ClientCommandLine ParseClientCommandLine(const std::vector<std::string>& arguments,
                                         std::optional<std::string_view> environmentPassword,
                                         const std::function<bool(const std::string& option)>& flag) {
  ClientCommandLine line;
  if (arguments.empty()) return line;
  line.programPath = arguments[0];
  const std::size_t slash = line.programPath.rfind('/');
  // For example, "/opt/client/panel" gives "/opt/client"; the slash itself is dropped.
  if (slash != std::string::npos) line.programFolder = line.programPath.substr(0, slash);
  line.keptCommandLine.push_back(line.programPath);

  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string option = LowerCase(arguments[i]);
    const ValueOption valueOption = FindValueOption(option);
    if (valueOption == ValueOption::None) {
      line.keptCommandLine.push_back(arguments[i]);
      // The flag function gets the lower-cased copy, while the kept list and the usage note get
      // the spelling as typed.
      if (!flag(option)) NoteUnknownArgument(line.usage, arguments[i]);
      continue;
    }
    const bool hasValue = i + 1 < arguments.size();
    // The password option and its value both stay out of the kept list; a refused value of another
    // option stays in.
    if (valueOption != ValueOption::Password) {
      line.keptCommandLine.push_back(arguments[i]);
      if (hasValue) line.keptCommandLine.push_back(arguments[i + 1]);
    }
    if (!hasValue) {  // a value option standing last is ignored
      Refuse(line, arguments[i] + " needs a value");
      break;
    }
    StoreValue(line, valueOption, arguments[i], arguments[i + 1]);
    // Steps over the value, so that it is not read as an option: "/profile /ip_port" names a
    // profile "/ip_port".
    ++i;
  }
  if (environmentPassword) line.loginPassword = CutToChars(*environmentPassword, kMaxLoginPasswordChars);
  return line;
}

std::vector<std::string> RelaunchCommandLine(const ClientCommandLine& commandLine) {
  // The password is added to a copy, so keptCommandLine itself stays without it; the result must
  // not be shown or traced.
  std::vector<std::string> relaunch = commandLine.keptCommandLine;
  if (commandLine.loginPassword) {
    relaunch.emplace_back(kLoginPasswordOption);
    relaunch.push_back(*commandLine.loginPassword);
  }
  return relaunch;
}

}  // namespace orun
