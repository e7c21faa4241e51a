#pragma once
// A console settings window as its logic sees it on OK: messages, the
// restart question and the control that gets the focus.
//
// Threads: the user-interface thread only.
#include <string_view>

namespace orun {

class ISettingsDlgView {
 public:
  virtual ~ISettingsDlgView() = default;
  virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
  // Yes and No; true for Yes.
  virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
  virtual void FocusControl(int id) = 0;
};

}  // namespace orun
