/*
 * Alternates login and panel; firstStart is cleared after the first dialog, so a login after a
 * logout passes false.
 */
#include "deskset/DesksetLoop.h"

namespace orun {

void RunDesksetLoop(IDesksetWindows& windows) {
  bool firstStart = true;
  for (;;) {
    const LoginDialogResult login = windows.RunLoginDialog(firstStart);
    firstStart = false;
    if (login != LoginDialogResult::LoggedIn) return;
    if (windows.RunPanel() != PanelResult::LoggedOut) return;
  }
}

}  // namespace orun
