// Crossbar: the Orun server. With a display it runs in its window; without
// one (or with ORUN_HEADLESS=1) its log lines go to standard output.
// SIGINT and SIGTERM stop it in order.
#include <cstdio>
#include <string>

#include "crossbar/CCrossbarServer.h"
#include "crossbar/CrossbarCommandLine.h"
#include "crossbar/HeadlessRunner.h"
#include "crossbar/wx/CrossbarWindow.h"
#include "platform/File.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  // Before anything starts: a request for the usage opens no port.
  const orun::CommandLineUsage usage = orun::ReadCrossbarCommandLine(argc, argv);
  if (const auto status = orun::AnswerUsage(usage, "Crossbar", orun::kCrossbarUsage)) return *status;
  // Before any thread exists, so that every thread inherits the mask.
  orun::BlockStopSignals();
  const std::string folder = orun::CrossbarDataFolder();
  std::string error;
  // A new data folder is private: the configuration in it holds passwords.
  if (!orun::CreateFolders(folder, &error, orun::kPrivateFolderMode)) {
    std::fprintf(stderr, "Crossbar: %s\n", error.c_str());
    return 1;
  }
  orun::CCrossbarServer server;
  if (!orun::ShouldRunHeadless()) {
    int exitCode = 0;
    if (orun::RunCrossbarWindow(server, folder, argc, argv, exitCode)) return exitCode;
    std::fprintf(stderr, "Crossbar: no usable display; running headless\n");
  }
  return orun::RunHeadless(server, folder, stdout);
}
