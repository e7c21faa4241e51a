/*
 * Fills one program-wide record at start, and at the end gives back the timer resolution and
 * closes the log. The start steps build on each other: the parsed command line names the profile,
 * whose key settings must apply before imposed settings are written, and the data folder must
 * exist before the debug log opens in it.
 */
#include "deskset/DesksetProgram.h"

#include "client/CProfileSettings.h"
#include "common/base/SystemTimerResolution.h"
#include "common/log/DebugLog.h"
#include "common/log/Trace.h"
#include "deskset/PanelModel.h"
#include "platform/File.h"

namespace orun {
namespace {

// The panel's sleeps (audio pacing, key blinking) want a fine timer.
constexpr std::uint16_t kTimerResolutionMs = 4;

}  // namespace

// The static is built on the first call; callers share that one object.
DesksetProgram& TheDesksetProgram() {
  static DesksetProgram program;
  return program;
}

bool StartDesksetProgram(const std::vector<std::string>& arguments,
                         std::optional<std::string_view> environmentPassword, std::string& error) {
  DesksetProgram& program = TheDesksetProgram();
  program.commandLine = ParseDesksetCommandLine(arguments, environmentPassword);
  program.dataFolder = ClientDataFolder("deskset");
  if (!CreateFolders(program.dataFolder, &error)) return false;

  CProfileSettings::SelectProfile(program.commandLine.profile);
  CProfileSettings profile;
  // A key it cannot use stops it: the built-in one would not be the site's.
  if (!profile.ApplyKeySettings(error)) return false;
  program.imposed = WriteImposedSettings(program.commandLine, profile);
  if (program.commandLine.ipcEnable) program.ipcMessages = std::make_unique<CIpcMessageSender>(IpcMessageSocketPath());
  if (program.commandLine.debug) OpenDebugLog(program.dataFolder);
  SetPanelModel(program.commandLine.panelModel);
  // Asked only after SetPanelModel has taken the command line's model.
  if (IsPanelModel()) ApplyPanelModelDefaults(profile);
  SetSystemTimerResolution(kTimerResolutionMs);
  return true;
}

void EndDesksetProgram() {
  SetSystemTimerResolution(0);
  CloseDebugLog();
}

}  // namespace orun
