#pragma once
// Crossbar takes no options: its data folder and its window follow from
// the environment. "--help", "-h" and any other argument are noted for the
// program to say what it takes and end before it starts anything.
#include "common/base/CommandLineUsage.h"

namespace orun {

// What "--help" prints, and an unknown option's refusal after its line.
extern const char kCrossbarUsage[];

CommandLineUsage ReadCrossbarCommandLine(int argc, const char* const* argv);

}  // namespace orun
