/*
 * Shows one device's login, sound devices and input level in a wxWidgets dialog and passes the
 * user's edits to a logic object that holds the values. Build creates the controls and binds their
 * events; the handlers that edit a value go through Change, which calls the logic and then has
 * Mirror copy the logic's whole state back into the controls. One edit can therefore alter other
 * lists or enable other controls. A flag set during Mirror keeps the controls' own events from
 * coming back as edits. The controls must exist and the logic be opened before the first Mirror.
 */
#include "portlink/wx/CConfigurationDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/ClientTexts.h"
#include "client/wx/WxChoiceItems.h"

namespace orun {
namespace {

constexpr int kGap = 6;
// The position in this list is the selection number exchanged with the logic: 0 mono, 1 left, 2
// right. Both channel boxes pass the count 3 by hand, so it has to change with the list.
const wxString kChannels[] = {"Mono", "Stereo - Left", "Stereo - Right"};

// The logic keeps its text as UTF-8; this and Utf8 convert at the border, so names outside ASCII
// survive both ways.
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxString& text) { return text.utf8_string(); }

// Mirror runs after every keystroke, and rewriting equal text would move the caret while the user
// types. ChangeValue, unlike SetValue, sends no text event.
void ShowEdit(wxTextCtrl& edit, const std::string& text) {
  if (edit.GetValue() != Wx(text)) edit.ChangeValue(Wx(text));
}

}  // namespace

CConfigurationDlg::CConfigurationDlg(wxWindow* parent, int device, DeviceConfigurationSources sources)
    : wxDialog(parent, wxID_ANY, Wx(std::string(kProductShortName) + " " + CDeviceConfigurationLogic::kCaption)),
      m_logic(device, std::move(sources)) {
  Build();
  m_logic.Open();
  Mirror();
  // Comes after Mirror, so the size takes the filled lists and texts into account.
  Fit();
}

// Finish calls the same function, so the logic gets this call a second time if the window was
// finished before it is deleted.
CConfigurationDlg::~CConfigurationDlg() { m_logic.OnDestroy(); }

template <typename F>
void CConfigurationDlg::Change(F&& change) {
  // Without this, an event raised by Mirror would enter the logic as a user's edit and start
  // another Mirror inside the first.
  if (m_mirroring) return;
  change();
  Mirror();
}

// The controls are children of this dialog and wxWidgets deletes them with it, so the members are
// plain pointers that are never deleted here.
void CConfigurationDlg::Build() {
  auto* grid = new wxFlexGridSizer(2, kGap, kGap);
  grid->AddGrowableCol(1);
  const auto row = [&](const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
  };
  m_name = new wxTextCtrl(this, 1038);
  m_name->SetMaxLength(CDeviceRegistry::kMaxLoginChars);
  m_password = new wxTextCtrl(this, 1039, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  m_password->SetMaxLength(CDeviceRegistry::kMaxLoginChars);
  row("Login Name", m_name);
  row("Login Password", m_password);

  m_inputDevice = new wxChoice(this, 1021);
  m_inputConnector = new wxComboBox(this, 1022);
  m_inputConnector->SetMaxLength(CDeviceConfigurationLogic::kMaxConnectorChars);
  m_inputChannel = new wxChoice(this, 1023, wxDefaultPosition, wxDefaultSize, 3, kChannels);
  row("Select Input Device", m_inputDevice);
  row("Select Input Connector", m_inputConnector);
  row("Select Input Channel", m_inputChannel);
  // This row is built by hand because its label is kept as a member: Mirror enables or disables it
  // together with the bar and the number, which share one cell.
  m_levelLabel = new wxStaticText(this, 1065, "Set Input Level");
  m_level = new wxSlider(this, 1061, 0, 0, 100);
  m_levelText = new wxStaticText(this, 1062, "", wxDefaultPosition, wxSize(40, -1));
  auto* level = new wxBoxSizer(wxHORIZONTAL);
  level->Add(m_level, 1, wxEXPAND);
  level->Add(m_levelText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
  grid->Add(m_levelLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(level, 1, wxEXPAND);

  m_outputDevice = new wxChoice(this, 1019);
  m_outputConnector = new wxChoice(this, 1060);
  m_outputChannel = new wxChoice(this, 1024, wxDefaultPosition, wxDefaultSize, 3, kChannels);
  row("Select Output Device", m_outputDevice);
  row("Select Output Connector", m_outputConnector);
  row("Select Output Channel", m_outputChannel);
  // The output level is never set here: the bar stays disabled.
  auto* outputLevelLabel = new wxStaticText(this, 1066, "Set Output Level");
  auto* outputLevel = new wxSlider(this, 1063, 0, 0, 100);
  auto* outputLevelText = new wxStaticText(this, 1064, "");
  for (wxWindow* control : {static_cast<wxWindow*>(outputLevelLabel), static_cast<wxWindow*>(outputLevel),
                            static_cast<wxWindow*>(outputLevelText)})
    control->Disable();
  auto* output = new wxBoxSizer(wxHORIZONTAL);
  output->Add(outputLevel, 1, wxEXPAND);
  output->Add(outputLevelText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
  grid->Add(outputLevelLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(output, 1, wxEXPAND);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 1, wxEXPAND | wxALL, 2 * kGap);
  auto* apply = new wxButton(this, 1040, "Apply");
  apply->SetDefault();
  SetEscapeId(apply->GetId());  // Escape hides the window as "Apply" and its close box do
  top->Add(apply, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
  top->SetMinSize(wxSize(460, -1));  // the client area's width
  SetSizer(top);

  // Both edits use this handler, and it sends both texts each time, so the logic gets name and
  // password as a pair whichever one changed.
  const auto login = [this](wxCommandEvent&) {
    Change([this] { m_logic.OnLoginEdited(Utf8(m_name->GetValue()), Utf8(m_password->GetValue())); });
  };
  m_name->Bind(wxEVT_TEXT, login);
  m_password->Bind(wxEVT_TEXT, login);
  // Capturing the event by reference is fine because Change runs the function before it returns.
  m_inputDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { Change([&] { m_logic.OnInputDeviceChosen(e.GetSelection()); }); });
  m_outputDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { Change([&] { m_logic.OnOutputDeviceChosen(e.GetSelection()); }); });
  m_inputConnector->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { Change([&] { m_logic.OnInputConnectorChosen(e.GetSelection()); }); });
  // The connector can be picked or typed: a pick reaches the logic as an index, typing as text.
  m_inputConnector->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    Change([this] { m_logic.OnInputConnectorTyped(Utf8(m_inputConnector->GetValue())); });
  });
  m_outputConnector->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { Change([&] { m_logic.OnOutputConnectorChosen(e.GetSelection()); }); });
  m_inputChannel->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { Change([&] { m_logic.OnInputChannelChosen(e.GetSelection()); }); });
  m_outputChannel->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { Change([&] { m_logic.OnOutputChannelChosen(e.GetSelection()); }); });
  m_level->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { Change([this] { m_logic.OnInputLevelMoved(m_level->GetValue()); }); });
  apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
  // The event is not skipped, so the default close handling does not run: the window and its logic
  // live on hidden until the owner deletes them.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}

void CConfigurationDlg::Mirror() {
  m_mirroring = true;
  const DeviceConfigurationControls& c = m_logic.Controls();
  ShowEdit(*m_name, c.userName);
  ShowEdit(*m_password, c.password);
  const auto list = [](wxChoice& box, const ChoiceListControl& control) {
    ShowTextChoices(box, control.ShownItems(), control.selection);
    box.Enable(control.enabled);
  };
  list(*m_inputDevice, c.inputDevices);
  list(*m_outputDevice, c.outputDevices);
  list(*m_outputConnector, c.outputConnectors);
  wxArrayString connectors;
  for (const std::string& item : c.inputConnectors.items) connectors.Add(Wx(item));
  // Set replaces the whole list and loses the selection, so an unchanged list is left alone while
  // the user types.
  if (m_inputConnector->GetStrings() != connectors) m_inputConnector->Set(connectors);
  // Three cases: a selection is shown; no selection with items in the list leaves the typed text
  // as it is; no selection and no items clears the edit, so a connector of the previous device
  // does not linger.
  if (c.inputConnectors.selection >= 0) {
    if (m_inputConnector->GetSelection() != c.inputConnectors.selection) m_inputConnector->SetSelection(c.inputConnectors.selection);
  } else if (c.inputConnectors.items.empty() && !m_inputConnector->GetValue().empty()) {
    m_inputConnector->ChangeValue("");
  }
  m_inputConnector->Enable(c.inputConnectors.enabled);
  m_inputChannel->SetSelection(c.inputChannel);
  m_inputChannel->Enable(c.inputChannelEnabled);
  m_outputChannel->SetSelection(c.outputChannel);
  m_outputChannel->Enable(c.outputChannelEnabled);
  m_level->SetValue(c.inputLevel);
  m_levelText->SetLabel(Wx(c.inputLevelText));
  for (wxWindow* control : {static_cast<wxWindow*>(m_level), static_cast<wxWindow*>(m_levelLabel),
                            static_cast<wxWindow*>(m_levelText)})
    control->Enable(c.inputLevelEnabled);
  // Has to be reached on every path: a return added above would leave the flag set, and later
  // edits would be dropped without notice.
  m_mirroring = false;
}

}  // namespace orun
