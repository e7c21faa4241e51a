#pragma once
// Crossbar without a window: the log pane's lines go to standard output,
// and SIGINT or SIGTERM stops the server in order.
#include <cstdio>
#include <string>

namespace orun {

class CCrossbarServer;

// True when ORUN_HEADLESS=1 or no display is named (neither DISPLAY nor WAYLAND_DISPLAY).
bool ShouldRunHeadless();

// Runs until a stop signal; the caller has blocked the stop signals.
// Returns the exit code (0 after an orderly stop).
int RunHeadless(CCrossbarServer& server, const std::string& programFolder, std::FILE* out);

}  // namespace orun
