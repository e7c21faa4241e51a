#pragma once
// Portlink's command line: "/profile <name>" and "/debug" (keys in any case,
// the name in its own), and what the program keeps of it for the run. Any
// other argument is noted in usage: the program says what it takes and ends.
#include <cstddef>
#include <string>
#include <vector>

#include "common/base/CommandLineUsage.h"

namespace orun {

// What "--help" prints, and an unknown option's refusal after its line.
extern const char kPortlinkUsage[];

struct PortlinkCommandLine {
  static constexpr std::size_t kMaxCommandLineChars = 260;
  std::string programPath;    // argument 0
  std::string programFolder;  // the path up to its last '/'
  // The quoted program path and every argument after one blank each, cut
  // at 260 characters: what an update's restart runs.
  std::string commandLine;
  std::string profile;
  bool debug = false;
  std::string error;  // not empty: the program ends with this message
  CommandLineUsage usage;
};

PortlinkCommandLine ParsePortlinkCommandLine(const std::vector<std::string>& arguments);

}  // namespace orun
