// Overseer: the administrator's console. Its command line is read by COverseerApp.
#include <optional>
#include <string>
#include <vector>

#include "client/wx/WxProgramEntry.h"
#include "overseer/ConsoleCommandLine.h"
#include "overseer/wx/COverseerApp.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  // Before the toolkit: a request for the usage needs no display.
  const std::vector<std::string> arguments(argv, argv + argc);
  const orun::CommandLineUsage usage = orun::ParseConsoleCommandLine(arguments, std::nullopt).usage;
  if (const auto status = orun::AnswerUsage(usage, "Overseer", orun::kConsoleUsage)) return *status;
  // Before any thread exists, so that the watcher alone takes the signals.
  orun::BlockStopSignals();
  return orun::RunWxProgram(new orun::COverseerApp, argc, argv, "Overseer");
}
