/*
 * Shows the connection settings and passes what the user does on to the logic, which answers
 * through the view methods at the end. The choice and the check box report at once, while the two
 * edits report when they lose the focus. "Apply" first takes an edit that still has the focus and
 * lets the dialog end only if that text is accepted. The logic is constructed before the controls,
 * so it is opened only when they all exist.
 */
#include "overseer/wx/CWxConsoleConnectionDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/WxRefusedField.h"

namespace orun {
namespace {

// The length is passed along because a string_view need not end in a null character.
wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CWxConsoleConnectionDialog::CWxConsoleConnectionDialog(wxWindow* parent, CConsoleSettings& settings,
                                                       bool serverGiven)
    : wxDialog(parent, wxID_ANY, "Overseer Configuration"), m_logic(*this, settings, serverGiven) {
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  m_local = new wxChoice(this, 1034);
  m_server = new wxTextCtrl(this, 1008);
  m_port = new wxTextCtrl(this, 1044);
  // Five digits are enough for the highest port, 65535.
  m_port->SetMaxLength(5);
  grid->Add(new wxStaticText(this, wxID_ANY, "System Configuration IP Address"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_local, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Crossbar IP Address"), 0, wxALIGN_CENTER_VERTICAL);
  auto* server = new wxBoxSizer(wxHORIZONTAL);
  server->Add(m_server, 1, wxEXPAND);
  server->Add(new wxStaticText(this, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  server->Add(m_port, 0);
  grid->Add(server, 1, wxEXPAND);
  m_domain = new wxCheckBox(this, 1166, "Use Domain Authentication");
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Network Settings");
  box->Add(grid, 0, wxALL | wxEXPAND, 6);
  box->Add(m_domain, 0, wxALL, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxALL | wxEXPAND, 8);
  auto* apply = new wxButton(this, wxID_OK, "Apply");
  apply->SetDefault();  // Return applies
  top->Add(apply, 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(top);

  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    // Skipping hands the click to the toolkit, which ends the modal dialog with wxID_OK. Without
    // the skip the window stays open.
    if (TakeFocusedEdit()) event.Skip();  // on to the dialog's own end
  });

  m_local->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    m_logic.OnLocalAddressChosen(m_local->GetStringSelection().utf8_string());
  });
  m_server->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    // The event is skipped whatever happens here, because the native control has to see its own
    // loss of focus.
    if (!m_ending) m_logic.OnServerEdited(m_server->GetValue().utf8_string());
    event.Skip();
  });
  m_port->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    if (!m_ending) m_logic.OnPortEdited(m_port->GetValue().utf8_string());
    event.Skip();
  });
  m_domain->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_logic.OnDomainClicked(m_domain->GetValue()); });
  // Opening comes last: the view methods the logic calls use the controls made above, which are
  // null until then.
  m_logic.Open();
}

CWxConsoleConnectionDialog::~CWxConsoleConnectionDialog() { m_logic.OnDestroy(); }

// Return reaches "Apply" with the focus still in an edit, which has not
// given its text yet: it is taken first, and a refused port keeps the
// window. The edit's focus leaving as the window goes takes nothing twice.
bool CWxConsoleConnectionDialog::TakeFocusedEdit() {
  const wxWindow* focused = FindFocus();
  if (focused == m_server) m_logic.OnServerEdited(m_server->GetValue().utf8_string());
  // With the focus anywhere but in the port, the test stops at true and the port is not taken
  // again. With the focus in the port, the logic's answer decides; a refusal leaves m_ending
  // false, so the edits go on reporting when they lose the focus.
  m_ending = focused != m_port || m_logic.OnPortEdited(m_port->GetValue().utf8_string());
  return m_ending;
}

void CWxConsoleConnectionDialog::SetLocalAddresses(const std::vector<std::string>& addresses, int selected) {
  // Cleared first, so that a second call replaces the entries. The selected index counts in the
  // order given here, and setting it raises no choice event, so the logic does not hear its own
  // selection back.
  m_local->Clear();
  for (const std::string& address : addresses) m_local->Append(Wx(address));
  m_local->SetSelection(selected);
}

void CWxConsoleConnectionDialog::DisableLocalAddresses() { m_local->Disable(); }

void CWxConsoleConnectionDialog::SetServerFields(std::string_view address, std::string_view port, bool enabled) {
  // ChangeValue, unlike SetValue, sends no text event.
  m_server->ChangeValue(Wx(address));
  m_port->ChangeValue(Wx(port));
  m_server->Enable(enabled);
  m_port->Enable(enabled);
}

void CWxConsoleConnectionDialog::SetDomainCheck(bool checked) { m_domain->SetValue(checked); }

void CWxConsoleConnectionDialog::ShowError(std::string_view text, std::string_view caption) {
  wxMessageBox(Wx(text), Wx(caption), wxOK | wxICON_ERROR, this);
}

void CWxConsoleConnectionDialog::ShowWarning(std::string_view text, std::string_view caption) {
  wxMessageBox(Wx(text), Wx(caption), wxOK | wxICON_WARNING, this);
}

// The refusal comes as the port's field loses the focus: it is given back
// once that change of focus is over.
void CWxConsoleConnectionDialog::FocusPort() {
  CallAfter([this] {
    // By the time this runs the dialog may have been ended and hidden, and then the focus is left
    // alone.
    if (IsShown()) FocusRefusedField(m_port);
  });
}

}  // namespace orun
