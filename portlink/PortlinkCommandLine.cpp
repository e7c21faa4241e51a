/*
 * Turns the argument list into the run's settings in two passes: the first rebuilds the text an
 * update's restart runs, the second picks out the options. A too long profile name sets error and
 * an unknown argument is noted in usage; parsing goes on after both, and the caller decides what
 * to do.
 */
#include "portlink/PortlinkCommandLine.h"

#include <algorithm>
#include <cctype>

#include "common/log/Trace.h"
#include "portlink/PortlinkRegistryProfile.h"

namespace orun {
namespace {

std::string Lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

const char kPortlinkUsage[] =
    "Usage: portlink [/profile NAME] [/debug]\n"
    "Options are recognised in any letter case; the profile's name (at most 50\n"
    "characters, \"Default\" without one) keeps its own.\n";

PortlinkCommandLine ParsePortlinkCommandLine(const std::vector<std::string>& arguments) {
  PortlinkCommandLine parsed;
  if (arguments.empty()) return parsed;
  parsed.programPath = arguments[0];
  // "/opt/bin/portlink" gives the folder "/opt/bin"; a bare "portlink" gives ".".
  const std::size_t slash = parsed.programPath.rfind('/');
  parsed.programFolder = slash == std::string::npos ? std::string(".") : parsed.programPath.substr(0, slash);
  parsed.commandLine = "\"" + parsed.programPath + "\"";
  for (std::size_t i = 1; i < arguments.size(); ++i) parsed.commandLine += " " + arguments[i];
  if (parsed.commandLine.size() > PortlinkCommandLine::kMaxCommandLineChars) {
    parsed.commandLine.resize(PortlinkCommandLine::kMaxCommandLineChars);
  }
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string key = Lower(arguments[i]);
    if (key == "/debug") {
      parsed.debug = true;
    } else if (key == "/profile") {
      if (i + 1 == arguments.size()) {
        TracePrint("/profile without a name is ignored");
        break;
      }
      // Stepping i takes the name out of the loop, so "/profile /debug" names a profile "/debug"
      // and leaves debug off.
      parsed.profile = arguments[++i];
      if (parsed.profile.size() > kMaxPortlinkProfileChars) {
        parsed.error = "The profile name holds at most 50 characters.";
      }
    } else {
      NoteUnknownArgument(parsed.usage, arguments[i]);
    }
  }
  return parsed;
}

}  // namespace orun
