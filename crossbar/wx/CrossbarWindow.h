#pragma once
// Runs Crossbar with its main window until the window is closed.
#include <string>

namespace orun {

class CCrossbarServer;

// False when the toolkit cannot start (no usable display); exitCode is the
// message loop's result otherwise.
bool RunCrossbarWindow(CCrossbarServer& server, const std::string& programFolder, int argc, char** argv,
                       int& exitCode);

}  // namespace orun
