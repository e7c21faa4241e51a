/*
 * Builds the edit form for one remote label from the layout and initial values in m_logic, and
 * hands the changed values back on OK. Only two text fields and two check boxes can be changed;
 * the other controls just show values. m_logic.Ok decides whether the dialog may close, and its
 * refusal text is shown to the user.
 */
#include "overseer/wx/CRemoteConfigurationEditDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/WxRefusedField.h"
#include "overseer/CGroupConfigurationEditLogic.h"

namespace orun {
namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

CRemoteConfigurationEditDlg::CRemoteConfigurationEditDlg(wxWindow* parent, CConsoleStore& store,
                                                         IConsoleDialogSession& session, CConsoleSettings& settings,
                                                         int label)
    : CWxConsoleDialog(parent, "Remote Configuration Edit", session, settings), m_logic(store, session, label) {
  using E = CRemoteConfigurationEditLogic;
  const RemoteEditLayout& layout = m_logic.Layout();
  const RemoteEditFields& initial = m_logic.Initial();
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  // Adds a caption and its text field as one grid row. A field that is not shown is still created,
  // and both of its cells are added, so the two columns stay paired. The lambda captures by
  // reference and so must not be used after the constructor; the OK handler captures only this.
  const auto addEdit = [&](int id, const std::string& caption, const std::string& value, int limit, bool readOnly,
                           bool shown) {
    auto* text = new wxStaticText(this, wxID_ANY, Wx(caption));
    auto* edit = new wxTextCtrl(this, id, Wx(value), wxDefaultPosition, wxSize(260, -1), readOnly ? wxTE_READONLY : 0);
    edit->SetMaxLength(limit);
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit, 1, wxEXPAND);
    text->Show(shown);
    edit->Show(shown);
    return edit;
  };
  grid->Add(new wxStaticText(this, wxID_ANY, "Label Type"), 0, wxALIGN_CENTER_VERTICAL);
  // Holds a single entry, the label's present type, so there is nothing else to choose and no
  // pointer is kept.
  auto* type = new wxChoice(this, 1013);
  type->Append(Wx(initial.typeText));
  type->SetSelection(0);
  grid->Add(type, 0, wxEXPAND);
  m_description = addEdit(1015, "Label Description", initial.description, E::kDescriptionLimit, false, true);
  m_selectorName = addEdit(1008, "Selector Name:", initial.selectorName, E::kSelectorNameLimit, false, true);
  // The returned pointers are dropped here because these fields are read-only and OnOk does not
  // read them.
  addEdit(1091, layout.externalLongCaption, initial.externalNameLong, 20, true, layout.externalLongShown);
  addEdit(1092, layout.externalShortCaption, initial.externalNameShort, 8, true, layout.externalShortShown);
  auto* checks = new wxBoxSizer(wxVERTICAL);
  const auto addCheck = [&](int id, const char* text, bool value, bool enabled) {
    auto* check = new wxCheckBox(this, id, text);
    check->SetValue(value);
    check->Enable(enabled);
    checks->Add(check, 0, wxALL, 2);
    return check;
  };
  m_showWhenOffline = addCheck(1014, "Always Show Selector when Off-line", initial.showWhenOffline, true);
  m_latch = addCheck(1011, "Latch Disable Talk Selector", initial.latchDisabled, true);
  // These two boxes are disabled and only display their values; OnOk carries the values over from
  // Initial().
  addCheck(1020, "No Local Assignment By Administrator", initial.noLocalAssignmentByAdministrator, false);
  addCheck(1021, "No Local Assignment By User", initial.noLocalAssignmentByUser, false);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 8);
  top->Add(checks, 0, wxALL, 6);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
  // Without Skip the toolkit's own OK handling does not run, so only OnOk closes the dialog with
  // OK.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  SetSizerAndFit(top);
}

// Starts from a copy of the initial values and overwrites the four that can be edited, so the
// type, the external names and the two disabled boxes reach m_logic.Ok unchanged. A new editable
// control must be copied here too, or its change is lost. An empty answer means accepted; with
// another answer the dialog stays open with the user's input.
void CRemoteConfigurationEditDlg::OnOk() {
  RemoteEditFields fields = m_logic.Initial();
  fields.description = m_description->GetValue().utf8_string();
  fields.selectorName = m_selectorName->GetValue().utf8_string();
  fields.showWhenOffline = m_showWhenOffline->GetValue();
  fields.latchDisabled = m_latch->GetValue();
  const std::string refused = m_logic.Ok(fields);
  if (refused.empty()) {
    EndModal(wxID_OK);
    return;
  }
  wxMessageBox(Wx(refused), kErrorCaption, wxOK | wxICON_ERROR, this);
  // The focus goes to the selector name for each refusal, once the message box has closed.
  FocusRefusedField(m_selectorName);
}

}  // namespace orun
