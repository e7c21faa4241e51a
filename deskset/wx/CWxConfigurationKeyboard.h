#pragma once
// The configuration dialog's on-screen keyboard: the keys placed in the
// touch template's keyboard area, typing into the edit the dialog's logic
// names. The dialog shows and hides the area itself; ten Shifts in a row
// close the dialog as its close box does (a cancel).
//
// User-interface thread only; lives no longer than the dialog.
#include "deskset/COnScreenKeyboard.h"
#include "deskset/IOnScreenKeyboard.h"

namespace orun {

class CConfigurationDlg;
class CWxOnScreenKeys;

class CWxConfigurationKeyboard final : public IOnScreenKeyboard, private IOnScreenKeyboardView {
 public:
  // The dialog must have a keyboard area (touch template).
  explicit CWxConfigurationKeyboard(CConfigurationDlg& dialog);

  void SetTarget(int editId) override;

  const COnScreenKeyboard& Keyboard() const { return m_keyboard; }
  CWxOnScreenKeys& Keys() { return *m_keys; }

 private:
  void ShowKeyboard(bool shown) override;
  void SetKeyLabel(int keyId, std::string_view label) override;
  void FocusEdit(int editId) override;
  void TypeInto(int editId, std::string_view text) override;
  void EraseIn(int editId) override;
  void CancelDialog() override;

  CConfigurationDlg& m_dialog;
  CWxOnScreenKeys* m_keys;
  COnScreenKeyboard m_keyboard;
};

}  // namespace orun
