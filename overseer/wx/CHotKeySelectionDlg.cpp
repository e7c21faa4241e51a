/*
 * Lets the user edit one hot key through three modifier boxes and a key list. The value lives in
 * m_selection, not in the controls: each control's event writes its change there at once, and
 * ShowValues copies the other way at the start and after Clear. The caller reads the result from
 * HotKey().
 */
#include "overseer/wx/CHotKeySelectionDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace orun {

CHotKeySelectionDlg::CHotKeySelectionDlg(wxWindow* parent, std::uint16_t hotkey)
    : wxDialog(parent, wxID_ANY, "Selector Hot Key"), m_selection(hotkey) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Hot Key");
  auto* modifiers = new wxBoxSizer(wxHORIZONTAL);
  m_alt = new wxCheckBox(box->GetStaticBox(), kAlt, "Alt");
  m_control = new wxCheckBox(box->GetStaticBox(), kControl, "Control");
  m_shift = new wxCheckBox(box->GetStaticBox(), kShift, "Shift");
  for (wxCheckBox* check : {m_alt, m_control, m_shift}) modifiers->Add(check, 0, wxALL, 4);
  box->Add(modifiers);
  auto* keyRow = new wxBoxSizer(wxHORIZONTAL);
  keyRow->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Key"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  wxArrayString names;
  for (const std::string& name : CHotKeySelection::KeyNames()) names.Add(wxString::FromUTF8(name));
  // The items stand in the order of KeyNames(), and SelectItem and SelectedItem work with the
  // position in this list, so the names must not be sorted or filtered here.
  m_key = new wxChoice(box->GetStaticBox(), kKey, wxDefaultPosition, wxDefaultSize, names);
  keyRow->Add(m_key, 1, wxALL, 4);
  auto* clear = new wxButton(box->GetStaticBox(), kClear, "Clear");
  keyRow->Add(clear, 0, wxALL, 4);
  box->Add(keyRow, 0, wxEXPAND);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 0, wxEXPAND | wxALL, 6);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 6);
  SetSizerAndFit(top);

  m_alt->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_selection.SetAlt(e.IsChecked()); });
  m_control->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_selection.SetControl(e.IsChecked()); });
  m_shift->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_selection.SetShift(e.IsChecked()); });
  m_key->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_selection.SelectItem(e.GetSelection()); });
  // Clear changes only m_selection, so the controls need ShowValues to follow. The dialog stays
  // open, and OK or Cancel still decides.
  clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_selection.Clear();
    ShowValues();
  });
  ShowValues();
  CentreOnParent();
}

// Setting these controls from code raises no checkbox or choice event, so the handlers do not run
// again from here.
void CHotKeySelectionDlg::ShowValues() {
  m_alt->SetValue(m_selection.Alt());
  m_control->SetValue(m_selection.Control());
  m_shift->SetValue(m_selection.Shift());
  m_key->SetSelection(m_selection.SelectedItem());
}

}  // namespace orun
