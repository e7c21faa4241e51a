#pragma once
// The dial pad's window, modeless over the panel window: the digit edit, the
// twelve keys, "Dial" and, on the touch layout (628: no caption, 24-point,
// maximised on its screen), the backspace "<<". Everything it decides is
// CDialPadLogic's; Escape closes it as the close box does. The dial command
// reaches the panel window as a posted wxEVT_MENU of id 32900; the panel
// window destroys the pad.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>

#include <string>

#include "deskset/CDialPadLogic.h"
#include "deskset/DialPadPlacement.h"

class wxTextCtrl;

namespace orun {

class CDialPadDlg final : public wxDialog, private IDialPadView {
 public:
  // dialText: the panel window's digits, which outlive the pad.
  CDialPadDlg(wxWindow* parent, std::string& dialText, const DialPadPlacement& placement);
  ~CDialPadDlg() override;

  // Shows the pad, modeless, with the kept digits.
  void Open();

  bool IsTouchLayout() const { return m_touchLayout; }
  wxTextCtrl& Edit() { return *m_edit; }

 private:
  void BuildControls();
  void Place(const DialPadPlacement& placement);
  void OnEditKillFocus(wxFocusEvent& event);

  // IDialPadView
  void ShowText(std::string_view text) override;
  void PostDial() override;
  void EndWithOk() override;

  bool m_touchLayout;
  CDialPadLogic m_logic;
  wxTextCtrl* m_edit = nullptr;
};

}  // namespace orun
