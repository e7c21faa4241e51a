#pragma once
// A client program's debug log for its whole run, in the program's data
// folder, which is made when missing (a fresh installation has none). When
// the log cannot be opened this says why once on standard error, as the
// program named caption, and the program runs without it.
//
// Threads: the program's start, before any other thread traces.
#include <string_view>

namespace orun {

bool OpenClientDebugLog(std::string_view program, std::string_view caption);

}  // namespace orun
