#pragma once
// The on-screen keyboard's 51 key buttons in their rows, for any dialog that
// carries the keyboard. A key never takes the focus, so a touch leaves it in
// the edit being typed into; a press goes to the given handler.
//
// User-interface thread only.
#include <wx/panel.h>

#include <array>
#include <functional>
#include <string_view>

#include "deskset/COnScreenKeyboard.h"

class wxButton;

namespace orun {

class CWxOnScreenKeys final : public wxPanel {
 public:
  CWxOnScreenKeys(wxWindow* parent, std::function<void(int keyId)> onPress);

  // nullptr outside 2001..2051.
  wxButton* Key(int keyId) const;
  void SetKeyLabel(int keyId, std::string_view label);

 private:
  std::function<void(int)> m_onPress;
  std::array<wxButton*, COnScreenKeyboard::kKeyCount> m_keys{};
};

}  // namespace orun
