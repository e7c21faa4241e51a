/*
 * Keeps the edit window's controls in a map by id and carries the logic's view calls to them. In
 * the other direction the check boxes, the client type list, OK, Cancel, the close box and the
 * timer are bound to the logic's handlers, while text fields are read only through GetText. The
 * constructor builds the controls before it opens the logic, because a view call for an id that is
 * not in the map does nothing. Run then shows the window modally and turns its result code into a
 * client index.
 */
#include "overseer/wx/CWxClientConfigurationEditDlg.h"


#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/WxRefusedField.h"
#include "overseer/CConsoleSettings.h"

namespace orun {
namespace {

using E = CClientConfigurationEditLogic;

// The length is passed along because a string_view need not end in a null character. FromUTF8
// gives an empty string for bytes that are not valid UTF-8.
wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

// Members are constructed in the header's order, m_logic before m_controls, so the logic's
// constructor may keep the view but must not call it yet.
CWxClientConfigurationEditDlg::CWxClientConfigurationEditDlg(wxWindow* parent, IClientConfigurationLink& link,
                                                             CConsoleStore& store, int client, int source)
    : wxDialog(parent, wxID_ANY,
               wxString::FromUTF8(WindowTitle(kProductShortName, E::kCaption, CConsoleSettings::GetProfileName()))),
      m_logic(*this, link, store, client, source),
      m_timer(this, E::kConnectionTimer) {
  // Must come before Open: the setters look controls up in the map and silently drop what they do
  // not find.
  Build();
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  // The event is not skipped, so the frame's close box takes the same way as Cancel and the window
  // stays until the logic calls EndDialog.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_logic.OnCancel(); });
  m_logic.Open();
  // Measured after Open, since the logic can hide controls or change labels and choices there,
  // which changes the size needed.
  Layout();
  Fit();
}

CWxClientConfigurationEditDlg::~CWxClientConfigurationEditDlg() { m_timer.Stop(); }

// Creates, lays out and binds the controls. The toolkit's Tab order follows creation order, so
// moving a row or group here also moves it for keyboard users.
void CWxClientConfigurationEditDlg::Build() {
  // Registers a control and hands it back, so the helpers below can be nested inside row().
  // Captions made through label() are registered too and can be hidden or renamed by the logic;
  // those made directly with wxID_ANY cannot.
  const auto add = [this](int id, wxWindow* window) {
    m_controls[id] = window;
    return window;
  };
  const auto text = [&](int id, long style = 0) { return add(id, new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(220, -1), style)); };
  const auto label = [&](int id, const char* caption) { return add(id, new wxStaticText(this, id, caption)); };
  const auto box = [&](int id, const char* caption) { return add(id, new wxCheckBox(this, id, caption)); };

  // Two columns with gaps of 4 down and 8 across; the second, the fields, takes the spare width.
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  grid->AddGrowableCol(1);
  const auto row = [&](wxWindow* caption, wxWindow* field) {
    grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 1, wxEXPAND);
  };
  auto* type = add(E::kClientType, new wxChoice(this, E::kClientType));
  row(new wxStaticText(this, wxID_ANY, "Client Type"), type);
  row(new wxStaticText(this, wxID_ANY, "Client Description"), text(E::kDescription));
  row(new wxStaticText(this, wxID_ANY, "Login Name:"), text(E::kLoginName));
  // The empty caption fills the first cell. The grid is filled cell by cell, so without it the
  // check box would land in the caption column and all later rows would shift by one.
  row(new wxStaticText(this, wxID_ANY, ""), box(E::kAnonymousLogin, "Allow Anonymous Login"));
  // Passwords never show in clear.
  row(new wxStaticText(this, wxID_ANY, "Login Password:"), text(E::kPassword, wxTE_PASSWORD));
  row(new wxStaticText(this, wxID_ANY, ""), box(E::kDomainAuthentication, "Use Domain Authentication"));
  row(new wxStaticText(this, wxID_ANY, "Selector Talk/Listen Name:"), text(E::kTalkName));
  row(new wxStaticText(this, wxID_ANY, "Selector Listen Only Name:"), text(E::kListenOnlyName));
  row(label(E::kExternalLongLabel, "External Name (Long):"), text(E::kExternalLong));
  row(label(E::kExternalShortLabel, "External Name (Short):"), text(E::kExternalShort));
  row(label(E::kFunctionTypeLabel, "RTS Function Type:"), add(E::kFunctionType, new wxChoice(this, E::kFunctionType)));
  // The validator keeps out typed characters other than digits; it sets no range for the number.
  auto* number = new wxTextCtrl(this, E::kFunctionNumber, "", wxDefaultPosition, wxSize(80, -1), 0,
                                wxTextValidator(wxFILTER_DIGITS));
  row(label(E::kFunctionNumberLabel, "RTS Function Number:"), add(E::kFunctionNumber, number));

  auto* options = new wxStaticBoxSizer(wxVERTICAL, this, "Options");
  // Only the first entry spells out std::pair: the list's element type is deduced from it and the
  // braced entries after it convert to that type. An entry put in front must therefore spell it
  // out as well.
  for (const auto& [id, caption] :
       {std::pair{E::kLoginDisabled, "Disable Client Login / Connection"},
        {E::kShowWhenOffline, "Always Show Selector when Off-line"}, {E::kLatchDisable, "Latch Disable Talk Selector"},
        {E::kPartyLineOperation, "Party Line Operation"}, {E::kIfb, "IFB Destination"}, {E::kIso, "ISO Destination"},
        {E::kMultiplePartyLines, "Allow Assigment To Multiple Party Lines"},
        {E::kStandardPrivilegesBox, "Standard Overseer Privileges"},
        {E::kMasterPrivilegesBox, "Master Overseer Privileges"}})
    options->Add(box(id, caption), 0, wxALL, 2);
  auto* restrictions = new wxStaticBoxSizer(wxVERTICAL, this, "Assignment Restrictions");
  for (const auto& [id, caption] : {std::pair{E::kNoLocalByAdministrator, "No Local Assignment By Administrator"},
                                    {E::kNoLocalByUser, "No Local Assignment By User"},
                                    {E::kNoRemoteByAdministrator, "No Remote Assignment By Administrator"},
                                    {E::kNoRemoteByUser, "No Remote Assignment By User"}})
    restrictions->Add(box(id, caption), 0, wxALL, 2);
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(options, 0, wxEXPAND | wxBOTTOM, 6);
  right->Add(restrictions, 0, wxEXPAND);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  columns->Add(grid, 1, wxALL | wxEXPAND, 8);
  columns->Add(right, 0, wxALL, 8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(columns, 1, wxEXPAND);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
  SetSizer(top);

  // Runs after every box is registered; one added to the map below this loop would report no
  // changes. The id is copied into the handler because the loop's own variable is gone when the
  // event comes.
  for (const auto& [id, window] : m_controls) {
    if (auto* check = dynamic_cast<wxCheckBox*>(window))
      check->Bind(wxEVT_CHECKBOX, [this, controlId = id](wxCommandEvent&) { m_logic.OnControlChanged(controlId); });
  }
  // The function type list has no such binding: its selection reaches the logic only through
  // SelectedChoice.
  type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_logic.OnControlChanged(E::kClientType); });
  // Neither handler skips its event, so the dialog's default OK and Cancel handling does not run.
  // A refused entry can thus leave the window open, as only EndDialog closes it.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnCancel(); }, wxID_CANCEL);
}

// The timer runs only around ShowModal, so the logic gets no ticks before the window is up or
// after it has ended.
int CWxClientConfigurationEditDlg::Run() {
  CentreOnParent();
  // The fields in their order from the first one, not from the buttons.
  CallAfter([this] { Control(E::kClientType)->SetFocus(); });
  m_timer.Start(E::kConnectionTimerMs);
  const int result = ShowModal();
  m_timer.Stop();
  // The index is asked from the logic after OK rather than taken from the constructor's argument,
  // which is -1 for a new client.
  return result == wxID_OK ? m_logic.ClientIndex() : -1;
}

// Uses find, not operator[], which would add a null entry for an unknown id. Callers get nullptr
// and must check for it.
wxWindow* CWxClientConfigurationEditDlg::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

void CWxClientConfigurationEditDlg::SetLabel(int id, std::string_view text) {
  if (wxWindow* control = Control(id)) control->SetLabel(Wx(text));
}

void CWxClientConfigurationEditDlg::ShowControl(int id, bool shown) {
  if (wxWindow* control = Control(id)) control->Show(shown);
}

void CWxClientConfigurationEditDlg::EnableControl(int id, bool enabled) {
  if (wxWindow* control = Control(id)) control->Enable(enabled);
}

// The limit counts characters, not UTF-8 bytes; 0 lifts it.
void CWxClientConfigurationEditDlg::SetLimit(int id, int characters) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(id))) edit->SetMaxLength(characters);
}

// ChangeValue, unlike SetValue, sends no text event, so a text set by the logic does not look like
// typing.
void CWxClientConfigurationEditDlg::SetText(int id, std::string_view text) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(id))) edit->ChangeValue(Wx(text));
}

std::string CWxClientConfigurationEditDlg::GetText(int id) const {
  const auto* edit = dynamic_cast<const wxTextCtrl*>(Control(id));
  return edit ? edit->GetValue().utf8_string() : std::string();
}

void CWxClientConfigurationEditDlg::SetCheck(int id, bool on) {
  if (auto* check = dynamic_cast<wxCheckBox*>(Control(id))) check->SetValue(on);
}

bool CWxClientConfigurationEditDlg::IsChecked(int id) const {
  const auto* check = dynamic_cast<const wxCheckBox*>(Control(id));
  return check && check->GetValue();
}

// Replacing the items drops the selection, so SelectChoice has to follow, not precede, this call.
void CWxClientConfigurationEditDlg::SetChoices(int id, const std::vector<std::string>& texts) {
  auto* choice = dynamic_cast<wxChoice*>(Control(id));
  if (!choice) return;
  choice->Clear();
  for (const std::string& item : texts) choice->Append(Wx(item));
}

// Any negative index means no selection: -2, for example, becomes wxNOT_FOUND.
void CWxClientConfigurationEditDlg::SelectChoice(int id, int index) {
  if (auto* choice = dynamic_cast<wxChoice*>(Control(id))) choice->SetSelection(index < 0 ? wxNOT_FOUND : index);
}

// Gives -1 both for a list without a selection and for an id that is no list.
int CWxClientConfigurationEditDlg::SelectedChoice(int id) const {
  const auto* choice = dynamic_cast<const wxChoice*>(Control(id));
  return choice ? choice->GetSelection() : -1;
}

void CWxClientConfigurationEditDlg::ShowMessage(std::string_view text, std::string_view title, EditMessageIcon icon) {
  wxMessageBox(Wx(text), Wx(title), wxOK | (icon == EditMessageIcon::Error ? wxICON_ERROR : wxICON_WARNING), this);
}

void CWxClientConfigurationEditDlg::FocusControl(int id) {
  FocusRefusedField(Control(id));
}

// EndModal is only valid while ShowModal runs. A call from outside it, such as from Open during
// construction, has no effect.
void CWxClientConfigurationEditDlg::EndDialog(bool ok) {
  if (IsModal()) EndModal(ok ? wxID_OK : wxID_CANCEL);
}

}  // namespace orun
