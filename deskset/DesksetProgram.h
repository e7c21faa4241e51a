#pragma once
// What Deskset's start fixes for the whole run and the panel's parts read:
// the command line and what it imposed, the application data folder (debug
// logs, panel images, the inter-process file).
//
// Threads: filled once by the main thread at start, before any other thread
// reads it.
#include <string>

#include <memory>

#include "deskset/DesksetCommandLine.h"
#include "platform/CIpcMessageSender.h"

namespace orun {

struct DesksetProgram {
  DesksetCommandLine commandLine;
  ImposedSettings imposed;
  std::string dataFolder;  // ends with '/'
  // With "/ipc_enable": the messages to the program that started this one.
  std::unique_ptr<CIpcMessageSender> ipcMessages;
};

DesksetProgram& TheDesksetProgram();

// The start: reads the command line (arguments from argv, environmentPassword
// from $ORUN_LOGIN_PASSWORD), makes the data folder, selects the profile and
// puts its key settings in force, writes what the command line imposes, opens the debug log with "/debug",
// applies a panel model's defaults and asks for a 4 ms timer resolution.
// False with error when the data folder cannot be made or a key setting of
// the profile cannot be used (common/records/KeySettings.h; nothing written then).
bool StartDesksetProgram(const std::vector<std::string>& arguments,
                         std::optional<std::string_view> environmentPassword, std::string& error);
// The end: the timer resolution given back, the debug log closed.
void EndDesksetProgram();

}  // namespace orun
