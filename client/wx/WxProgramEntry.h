#pragma once
// Runs a client program's application as main starts it (the toolkit's
// start, OnInit, OnRun, OnExit and its end). Without a display the
// toolkit's own error would need a window and abort the program; instead
// one line on standard error, headed with caption, and status 1.
//
// Threads: the main thread, once.
#include <string_view>

class wxApp;

namespace orun {

// Takes ownership of app; returns the program's exit status (-1 when OnInit
// refuses, as the toolkit's own entry gives).
int RunWxProgram(wxApp* app, int argc, char** argv, std::string_view caption);

}  // namespace orun
