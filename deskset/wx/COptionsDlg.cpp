/*
 * Shows two display options as check boxes in a modal dialog. Opening copies the logic's stored
 * values into the boxes, and from then on a click goes straight back to the logic, so there is no
 * apply step. The way the dialog is left therefore decides the return code but not what is stored.
 */
#include "deskset/wx/COptionsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "client/wx/WindowFunctions.h"
#include "deskset/wx/DesksetIcons.h"

namespace orun {
namespace {

namespace Id = OptionsControlId;

constexpr double kPanelFontScale = 1.4;
constexpr int kGap = 8;

}  // namespace

COptionsDlg::COptionsDlg(int templateId, wxWindow* parent, CClientConfigurationData& tables)
    : wxDialog(parent, wxID_ANY, "Deskset Options"), m_logic(tables), m_panel(templateId == kOptionsTemplatePanel) {
  SetWindowTitle(*this);
  SetIcons(DesksetIcons());
  // The font is scaled before the children are made: they inherit it on creation, and the fit at
  // the end then measures the larger text.
  if (m_panel) SetFont(GetFont().Scaled(static_cast<float>(kPanelFontScale)));
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Display Options");
  m_hideDisabled = new wxCheckBox(box->GetStaticBox(), Id::kHideDisabledSelectors, "Hide disabled selectors");
  m_hideLegends = new wxCheckBox(box->GetStaticBox(), Id::kHideSelectorLegends, "Hide selector legends");
  for (wxCheckBox* check : {m_hideDisabled, m_hideLegends}) {
    box->Add(check, 0, wxALL, kGap);
    check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_logic.OnClick(event.GetId(), event.IsChecked()); });
  }
  top->Add(box, 0, wxEXPAND | wxALL, kGap);
  auto* close = new wxButton(this, Id::kClose, "Close");
  close->SetDefault();
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
  top->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  SetSizerAndFit(top);
  // Escape and the close box end with Cancel; the clicks are stored already.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal()) {
      EndModal(wxID_CANCEL);
    } else {
      // Without Skip the hook would swallow other keys, such as Tab and Space, before the focused
      // control sees them.
      event.Skip();
    }
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // EndModal is valid only while the modal loop runs, hence the test.
    if (IsModal()) EndModal(wxID_CANCEL);
  });
}

void COptionsDlg::OpenControls() {
  m_logic.Open();
  // SetValue sends no checkbox event, so filling the boxes does not come back to the logic as a
  // click.
  m_hideDisabled->SetValue(m_logic.HideDisabledSelectors());
  m_hideLegends->SetValue(m_logic.HideSelectorLegends());
  if (m_panel) {
    MaximizeWithoutSystemMenu(*this);
  } else {
    CentreOnParent();
  }
}

int COptionsDlg::ShowModal() {
  OpenControls();
  return wxDialog::ShowModal();
}

wxCheckBox* COptionsDlg::Check(int controlId) const {
  return controlId == Id::kHideDisabledSelectors ? m_hideDisabled
         : controlId == Id::kHideSelectorLegends ? m_hideLegends
                                                  : nullptr;
}

}  // namespace orun
