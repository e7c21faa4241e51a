#pragma once
// The console's login window as its logic sees it, with the two windows it
// runs modally (the connection settings and the update dialog).
//
// Threads: the user-interface thread only.
#include <string>
#include <string_view>

#include "client/IUpdateDialogView.h"

namespace orun {

class IUpdateDownload;

class IConsoleLoginView {
 public:
  virtual ~IConsoleLoginView() = default;
  virtual void SetMessage(std::string_view text) = 0;
  virtual void SetEdits(std::string_view name, std::string_view password) = 0;
  virtual std::string NameText() = 0;
  virtual std::string PasswordText() = 0;
  virtual void EnableEdits(bool enabled) = 0;
  virtual void EnableLoginButton(bool enabled) = 0;
  virtual void FocusNameEdit() = 0;
  virtual void SetAutomaticLoginCheck(bool checked) = 0;
  virtual void SetTopmost(bool topmost) = 0;
  // Ends the window: true for a login (the main window follows), false to quit.
  virtual void EndDialog(bool loggedIn) = 0;
  // "Overseer Configuration", modal; true when it ended with "Apply".
  virtual bool RunConfigurationDialog() = 0;
  // "Overseer Update", modal, on the offered download.
  virtual UpdateDialogResult RunUpdateDialog(IUpdateDownload& download) = 0;
};

}  // namespace orun
