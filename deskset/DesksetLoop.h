#pragma once
// Deskset's whole life: the login dialog and the panel, one after the
// other, until the operator closes one of them. Logging out (or a lost link)
// brings a new login dialog; closing either window, cancelling the login or
// the quit after an accepted software update ends the program.
namespace orun {

enum class LoginDialogResult { LoggedIn, Cancelled, QuitForUpdate };
enum class PanelResult { LoggedOut, Closed };

// The two windows, each shown modally until it ends. Implementations make
// sure nothing a closed window left queued reaches the next one.
class IDesksetWindows {
 public:
  virtual ~IDesksetWindows() = default;
  // firstStart: the program's first login dialog, the only one whose
  // automatic login runs at once.
  virtual LoginDialogResult RunLoginDialog(bool firstStart) = 0;
  virtual PanelResult RunPanel() = 0;
};

// Returns once the program is to end.
void RunDesksetLoop(IDesksetWindows& windows);

}  // namespace orun
