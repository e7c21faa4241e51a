/*
 * Connects the key buttons, the keyboard logic and the configuration dialog. A pressed key goes to
 * the logic, which calls back through the view methods here to relabel keys, edit text or close
 * the dialog, while the dialog reports focus changes through SetTarget.
 */
#include "deskset/wx/CWxConfigurationKeyboard.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "deskset/wx/CConfigurationDlg.h"
#include "deskset/wx/CWxOnScreenKeys.h"
#include "deskset/wx/WxEditTyping.h"

namespace orun {

// The key callback refers to m_keyboard, which is constructed after m_keys, so it must not run
// before construction is complete.
CWxConfigurationKeyboard::CWxConfigurationKeyboard(CConfigurationDlg& dialog)
    : m_dialog(dialog),
      m_keys(new CWxOnScreenKeys(dialog.KeyboardArea(), [this](int id) { m_keyboard.Press(id); })),
      m_keyboard(static_cast<IOnScreenKeyboardView&>(*this)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_keys, 0, wxALIGN_CENTER_HORIZONTAL);
  dialog.KeyboardArea()->SetSizer(sizer);
  dialog.KeyboardArea()->SetMinSize(sizer->GetMinSize());
  m_keyboard.Attach();
}

void CWxConfigurationKeyboard::SetTarget(int editId) {
  // Zero means that no edit has the focus.
  if (editId != 0) {
    m_keyboard.OnEditFocused(editId);
  } else {
    m_keyboard.OnOtherFocused();
  }
}

void CWxConfigurationKeyboard::ShowKeyboard(bool) {}

void CWxConfigurationKeyboard::SetKeyLabel(int keyId, std::string_view label) { m_keys->SetKeyLabel(keyId, label); }

void CWxConfigurationKeyboard::FocusEdit(int editId) {
  FocusEditKeepingCaret(dynamic_cast<wxTextCtrl*>(m_dialog.Control(editId)));
}

void CWxConfigurationKeyboard::TypeInto(int editId, std::string_view text) {
  TypeIntoEdit(dynamic_cast<wxTextCtrl*>(m_dialog.Control(editId)), text);
}

void CWxConfigurationKeyboard::EraseIn(int editId) { EraseInEdit(dynamic_cast<wxTextCtrl*>(m_dialog.Control(editId))); }

void CWxConfigurationKeyboard::CancelDialog() { m_dialog.Close(); }

}  // namespace orun
