#include "portlink/wx/CSystemConfigDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/ClientTexts.h"
#include "client/wx/WxRefusedField.h"

namespace orun {
namespace {

wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CSystemConfigDlg::CSystemConfigDlg(wxWindow* parent, Warn warn)
    : wxDialog(parent, wxID_ANY, Wx(std::string(kProductShortName) + " " + CSystemConfigLogic::kCaption)),
      m_warn(std::move(warn)),
      m_logic(*this) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Network Settings");
  wxWindow* group = box->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  grid->AddGrowableCol(1);
  m_local = new wxChoice(group, 1034);
  m_server = new wxTextCtrl(group, 1008);
  m_server->SetMaxLength(CSystemConfigLogic::kMaxServerChars);
  m_port = new wxTextCtrl(group, 1044, "", wxDefaultPosition, wxSize(60, -1));
  m_port->SetMaxLength(CSystemConfigLogic::kMaxPortChars);
  grid->Add(new wxStaticText(group, wxID_ANY, "Portlink IP Address"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_local, 1, wxEXPAND);
  grid->Add(new wxStaticText(group, wxID_ANY, "Crossbar IP Address"), 0, wxALIGN_CENTER_VERTICAL);
  auto* server = new wxBoxSizer(wxHORIZONTAL);
  server->Add(m_server, 1, wxEXPAND);
  server->Add(new wxStaticText(group, wxID_ANY, ":"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  server->Add(m_port, 0);
  grid->Add(server, 1, wxEXPAND);
  box->Add(grid, 1, wxALL | wxEXPAND, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxALL | wxEXPAND, 8);
  auto* apply = new wxButton(this, wxID_OK, "Apply");
  apply->SetDefault();  // Return applies
  top->Add(apply, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  top->SetMinSize(wxSize(380, -1));  // the client area's width
  SetSizer(top);

  m_local->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    m_logic.OnLocalAddressChosen(m_local->GetStringSelection().utf8_string());
  });
  m_server->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    if (!m_ending) m_logic.OnServerEdited(m_server->GetValue().utf8_string());
    event.Skip();
  });
  m_port->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    if (!m_ending) m_logic.OnPortEdited(m_port->GetValue().utf8_string());
    event.Skip();
  });
  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    if (TakeFocusedEdit()) event.Skip();  // on to the dialog's own end
  });
  m_logic.Open();
  Fit();
  CentreOnParent();
}

CSystemConfigDlg::~CSystemConfigDlg() { m_logic.OnDestroy(); }

// Return reaches "Apply" with the focus still in an edit, which has not
// given its text yet: it is taken first, and a refused port keeps the
// window. The edit's focus leaving as the window goes takes nothing twice.
bool CSystemConfigDlg::TakeFocusedEdit() {
  const wxWindow* focused = FindFocus();
  if (focused == m_server) m_logic.OnServerEdited(m_server->GetValue().utf8_string());
  m_ending = focused != m_port || m_logic.OnPortEdited(m_port->GetValue().utf8_string());
  return m_ending;
}

void CSystemConfigDlg::SetLocalAddresses(const std::vector<std::string>& addresses, int selected) {
  m_local->Clear();
  for (const std::string& address : addresses) m_local->Append(Wx(address));
  m_local->SetSelection(selected);
  m_local->Enable(!addresses.empty());
}

void CSystemConfigDlg::SetServerFields(std::string_view address, std::string_view port) {
  m_server->ChangeValue(Wx(address));
  m_port->ChangeValue(Wx(port));
}

void CSystemConfigDlg::ShowWarning(std::string_view text, std::string_view title) {
  if (m_warn) {
    m_warn(std::string(text), std::string(title));
    return;
  }
  wxMessageBox(Wx(text), Wx(title), wxOK | wxICON_EXCLAMATION, IsShown() ? this : GetParent());
}

// The refusal comes as the port's field loses the focus: it is given back
// once that change of focus is over.
void CSystemConfigDlg::FocusPort() {
  CallAfter([this] {
    if (IsShown()) FocusRefusedField(m_port);
  });
}

}  // namespace orun
