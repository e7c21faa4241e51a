#pragma once
// Opening a file in the desktop's default application (a web page in the
// default browser): "xdg-open", found in PATH, started through posix_spawn
// with the path as its one argument, so nothing in the path is interpreted.
//
// Threads: the caller's; the child is reaped on GLib's default main
// context (the user-interface thread's loop in the programs), so nobody
// waits for it.
#include <functional>
#include <string>

namespace orun {

// failed(result) runs on the default main context when xdg-open ends with a
// non-zero result (its exit code, or 128 + the signal that ended it), or at
// once with the errno value when it cannot be started.
void OpenWithDesktop(const std::string& path, std::function<void(int result)> failed);

}  // namespace orun
