// Deskset: the operator panel. Its command line is read by CDesksetApp,
// once asked for the usage or refused here.
#include <optional>
#include <string>
#include <vector>

#include "client/wx/WxProgramEntry.h"
#include "deskset/DesksetCommandLine.h"
#include "deskset/wx/CDesksetApp.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  // Before the toolkit: a request for the usage needs no display.
  const std::vector<std::string> arguments(argv, argv + argc);
  const orun::CommandLineUsage usage = orun::ParseDesksetCommandLine(arguments, std::nullopt).usage;
  if (const auto status = orun::AnswerUsage(usage, "Deskset", orun::kDesksetUsage)) return *status;
  // Before any thread exists (the toolkit starts some), so that every
  // thread inherits the mask and the watcher alone takes the signals.
  orun::BlockStopSignals();
  return orun::RunWxProgram(new orun::CDesksetApp, argc, argv, "Deskset");
}
