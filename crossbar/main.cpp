// Crossbar: the Orun server.
#include <csignal>
#include <cstdio>

#include "platform/File.h"

namespace {
// The handler does no more than set this flag; the loop in main sees it.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main() {
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("Orun Crossbar: data folder %s\n", orun::CrossbarDataFolder().c_str());
  // Flushed now, or a piped output would hold the line back.
  std::fflush(stdout);
  while (!g_stop) pause();
  std::printf("Orun Crossbar stopped.\n");
  return 0;
}
