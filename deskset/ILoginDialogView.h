#pragma once
// The login dialog's window as its logic sees it.
//
// Threads: the user-interface thread only.
#include <string>
#include <string_view>

#include "deskset/DesksetLoop.h"

namespace orun {

class ILoginDialogView {
 public:
  virtual ~ILoginDialogView() = default;
  virtual void SetMessage(std::string_view text) = 0;
  virtual void SetEdits(std::string_view name, std::string_view password) = 0;
  virtual std::string NameText() = 0;
  virtual std::string PasswordText() = 0;
  virtual void EnableEdits(bool enabled) = 0;
  virtual void EnableLoginButton(bool enabled) = 0;
  virtual void FocusNameEdit() = 0;
  virtual void SetAutomaticLoginCheck(bool checked) = 0;
  virtual void SetTopmost(bool topmost) = 0;
  virtual void EndDialog(LoginDialogResult result) = 0;
  // Posts the shut-down request to the dialog's own queue.
  virtual void PostShutDownRequest() = 0;
  // "Are you sure you wish to shutdown the Orun Deskset?": true for Yes.
  virtual bool AskShutDown() = 0;
};

}  // namespace orun
