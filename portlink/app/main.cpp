// Portlink: audio devices as stations of Crossbar. Its command line is read by CPortlinkApp.
#include <optional>
#include <string>
#include <vector>

#include "client/wx/WxProgramEntry.h"
#include "portlink/PortlinkCommandLine.h"
#include "platform/StopSignals.h"
#include "portlink/wx/CPortlinkApp.h"

int main(int argc, char** argv) {
  // Before the toolkit: a request for the usage needs no display.
  const std::vector<std::string> arguments(argv, argv + argc);
  const orun::CommandLineUsage usage = orun::ParsePortlinkCommandLine(arguments).usage;
  if (const auto status = orun::AnswerUsage(usage, "Portlink", orun::kPortlinkUsage)) return *status;
  // Before any thread exists, so that the watcher alone takes the signals.
  orun::BlockStopSignals();
  return orun::RunWxProgram(new orun::CPortlinkApp, argc, argv, "Portlink");
}
