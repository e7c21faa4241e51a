/*
 * Starts xdg-open and leaves its end to a GLib child watch, which reaps it and calls OnChildEnded.
 * The caller's handler moves to the heap because it must outlive the call; DeleteHandler frees it
 * when the watch goes.
 */
#include "platform/DesktopOpen.h"

#include <glib.h>
#include <sys/wait.h>

#include "platform/Spawn.h"

namespace orun {
namespace {

using FailedHandler = std::function<void(int)>;

void OnChildEnded(GPid pid, gint status, gpointer data) {
  auto* failed = static_cast<FailedHandler*>(data);
  // Exit code 3 gives 3, an end by SIGKILL (9) gives 137, and 0 is not reported.
  const int result = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
  if (result != 0 && *failed) (*failed)(result);
  g_spawn_close_pid(pid);
}

void DeleteHandler(gpointer data) { delete static_cast<FailedHandler*>(data); }

}  // namespace

void OpenWithDesktop(const std::string& path, std::function<void(int result)> failed) {
  int pid = 0;
  const int error = SpawnProgramOnPath("xdg-open", {path}, &pid);
  if (error != 0) {
    if (failed) failed(error);
    return;
  }
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, OnChildEnded, new FailedHandler(std::move(failed)), DeleteHandler);
}

}  // namespace orun
