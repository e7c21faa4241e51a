#pragma once
// Deskset's options dialog: a thin window over COptionsLogic. Template 623
// (desktop) or 626 (panel model: larger font, maximised without system
// menu). "Close" ends it with wxID_OK; Escape and the close box with
// wxID_CANCEL; each click is stored at once either way.
//
// User-interface thread only.
#include <wx/dialog.h>

#include "deskset/COptionsLogic.h"

class wxCheckBox;

namespace orun {

class COptionsDlg final : public wxDialog {
 public:
  COptionsDlg(int templateId, wxWindow* parent, CClientConfigurationData& tables);

  // Before the dialog is shown.
  void SetClientIndex(std::int16_t client) { m_logic.SetClientIndex(client); }
  // Fills the check boxes (the dialog's opening); ShowModal does it itself.
  void OpenControls();
  int ShowModal() override;

  wxCheckBox* Check(int controlId) const;

 private:
  COptionsLogic m_logic;
  const bool m_panel;
  wxCheckBox* m_hideDisabled = nullptr;
  wxCheckBox* m_hideLegends = nullptr;
};

}  // namespace orun
