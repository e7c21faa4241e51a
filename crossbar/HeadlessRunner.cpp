#include "crossbar/HeadlessRunner.h"

#include <cstdlib>
#include <cstring>

#include "crossbar/CCrossbarServer.h"
#include "crossbar/CLogPane.h"
#include "crossbar/CMainWindowLogic.h"
#include "platform/StopSignals.h"

namespace orun {
namespace {

constexpr std::uint32_t kPollMs = 100;
// Standard output keeps every line; the pane only buffers between drains.
constexpr std::size_t kHeadlessPaneLines = 1000;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

void PrintPending(CLogPane& pane, std::FILE* out) {
  for (const std::string& line : pane.TakePending().added) std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

}  // namespace

bool ShouldRunHeadless() {
  const char* headless = std::getenv("ORUN_HEADLESS");
  if (headless && std::strcmp(headless, "1") == 0) return true;
  return !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

int RunHeadless(CCrossbarServer& server, const std::string& programFolder, std::FILE* out) {
  CLogPane pane(kHeadlessPaneLines);
  CMainWindowLogic logic(pane, [&] { return server.Start(programFolder); }, [&] { server.Stop(); });
  if (!logic.OnCreated()) {
    PrintPending(pane, out);
    return 1;
  }
  // The server ends on its own only when it refused to start (its
  // configuration file or a key setting cannot be used); the log says why.
  while (!WaitStopSignal(kPollMs) && !server.Application().HasRefusedToStart()) PrintPending(pane, out);
  PrintPending(pane, out);
  // Unlike a window, standard output can take the lines of the shut-down:
  // stop first, then close the pane.
  server.Stop();
  PrintPending(pane, out);
  logic.OnDestroy();
  return server.Application().HasRefusedToStart() ? 1 : 0;
}

}  // namespace orun
