#pragma once
// The console's main window as its logic sees it: buttons by control id,
// the status panel, the confirmations and the windows it opens.
//
// Threads: the user-interface thread only.
#include <string_view>

namespace orun {

struct ConsoleStatusPanel;

class IConsoleMainView {
 public:
  virtual ~IConsoleMainView() = default;
  virtual void EnableButton(int id, bool enabled) = 0;
  virtual void ShowButton(int id, bool shown) = 0;
  virtual void SetButtonText(int id, std::string_view text) = 0;
  virtual void ShowStatus(const ConsoleStatusPanel& panel) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
  // Whether the window a button opens exists yet; opens it (modal or
  // modeless by the button). A modeless window, once closed, calls
  // CConsoleMainLogic::OnWindowClosed.
  virtual bool HasWindow(int buttonId) const = 0;
  virtual void OpenWindow(int buttonId) = 0;
  // true: "Logout" (the login window follows), false: "Exit".
  virtual void EndDialog(bool logout) = 0;
};

}  // namespace orun
