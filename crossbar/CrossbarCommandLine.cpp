/*
 * Hands the arguments after the program name to NoteUnknownArgument and returns what was
 * collected, next to the usage text; nothing is printed here.
 */
#include "crossbar/CrossbarCommandLine.h"

#include <string>

namespace orun {

const char kCrossbarUsage[] =
    "Usage: crossbar\n"
    "Crossbar takes no options. Its data folder is $ORUN_DATA_DIR (default\n"
    "$XDG_DATA_HOME/orun/crossbar), its settings SystemConfiguration.txt there.\n"
    "It runs in its window when a display is available, headless otherwise or\n"
    "with ORUN_HEADLESS=1; Ctrl-C stops it in order.\n";

CommandLineUsage ReadCrossbarCommandLine(int argc, const char* const* argv) {
  CommandLineUsage usage;
  // Begins at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) NoteUnknownArgument(usage, argv[i]);
  return usage;
}

}  // namespace orun
