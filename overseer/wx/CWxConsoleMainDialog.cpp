/*
 * Builds the console's main window and connects it to the main logic. Button clicks, timer ticks
 * and the closing of the window go to the logic, which calls back to update buttons and status
 * fields, to ask for confirmation, to open other windows and to end the run. Buttons and fields
 * are kept in maps by id, so calls for controls that were not created do nothing. Run owns the
 * timers' active time and the saved position, and its result tells a logout from an exit.
 */
#include "overseer/wx/CWxConsoleMainDialog.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/CAboutDlg.h"
#include "client/wx/CWxWindowPosition.h"
#include "common/base/CSoftwareVersion.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/ConsoleStatusPanel.h"
#include "overseer/wx/CWxInformationWindows.h"

namespace orun {
namespace {

wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// A Windows colour word (0x00BBGGRR).
wxColour Colour(StatusColour colour) {
  // Red is in the lowest byte: 0x0000A5FF gives red 255, green 165 and blue 0.
  const auto word = static_cast<std::uint32_t>(colour);
  return wxColour(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF);
}

// These ids are both the controls' window ids and the keys under which ShowStatus finds the
// fields.
constexpr int kUpTime = 1000, kProcessor = 1008, kFailover = 1009, kConnections = 1002, kInputs = 1001,
              kOutputs = 1003, kTrunking = 1010, kTrunks = 1011;

}  // namespace

CWxConsoleMainDialog::CWxConsoleMainDialog(IConsoleMainSession& session, const CConsoleStore& store,
                                           CConsoleSettings& settings, ConsoleWindowOpeners openers, bool withTrunking,
                                           bool debugMode, CWxInformationWindows* informationWindows)
    : wxDialog(nullptr, wxID_ANY,
               wxString::FromUTF8(WindowTitle(kProductShortName, "Overseer", CConsoleSettings::GetProfileName()))),
      m_settings(settings),
      m_openers(std::move(openers)),
      m_informationWindows(informationWindows),
      m_loop(*this),
      m_logic(*this, session, store),
      m_connectionTimer(this, CConsoleMainLogic::kConnectionTimer),
      m_statusTimer(this, CConsoleMainLogic::kStatusTimer) {
  using L = CConsoleMainLogic;
  auto* status = new wxStaticBoxSizer(wxVERTICAL, this, "System Status");
  auto* fields = new wxFlexGridSizer(2, 4, 8);
  AddField(*fields, kUpTime, "System Up Time:");
  AddField(*fields, kProcessor, "Processor Utilization:");
  AddField(*fields, kFailover, "Failover Status:");
  AddField(*fields, kConnections, "Active Connections:");
  AddField(*fields, kInputs, "Active Audio Inputs:");
  AddField(*fields, kOutputs, "Active Audio Outputs:");
  status->Add(fields, 0, wxALL, 6);
  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(status, 0, wxEXPAND | wxALL, 4);
  // Without trunking neither these two fields nor the "Remote Configuration" button exist. Code
  // that looks them up must accept that they are missing.
  if (withTrunking) {
    auto* trunking = new wxStaticBoxSizer(wxVERTICAL, this, "Trunking Status");
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    AddField(*grid, kTrunking, "Trunking Status:");
    AddField(*grid, kTrunks, "Active Trunks:");
    trunking->Add(grid, 0, wxALL, 6);
    left->Add(trunking, 0, wxEXPAND | wxALL, 4);
  }
  auto* configuration = new wxStaticBoxSizer(wxVERTICAL, this, "System Configuration");
  AddButton(*configuration, L::kSystemSettings, "System Settings");
  AddButton(*configuration, L::kClientConfiguration, "Client Configuration");
  AddButton(*configuration, L::kGroupConfiguration, "Group Configuration");
  if (withTrunking) AddButton(*configuration, L::kRemoteConfiguration, "Remote Configuration");
  AddButton(*configuration, L::kUserInterfaceSettings, "User Interface Settings");
  auto* maintenance = new wxStaticBoxSizer(wxVERTICAL, this, "System Maintenance");
  AddButton(*maintenance, L::kRestartSystem, "Restart System");
  AddButton(*maintenance, L::kForceFailover, "Force Failover");
  auto* information = new wxStaticBoxSizer(wxVERTICAL, this, "System Information");
  AddButton(*information, L::kClientStatistics, "Client Statistics");
  AddButton(*information, L::kSipRegistrations, "SIP Registrations");
  AddButton(*information, L::kActivityLog, "Activity Log");
  AddButton(*information, L::kReports, "Reports");
  AddButton(*information, L::kDebugLog, "Debug Log");
  AddButton(*information, L::kCommandFiles, "Command Files");
  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(configuration, 0, wxEXPAND | wxALL, 4);
  right->Add(maintenance, 0, wxEXPAND | wxALL, 4);
  right->Add(information, 0, wxEXPAND | wxALL, 4);
  auto* end = new wxBoxSizer(wxHORIZONTAL);
  // Logout is the default button, so Return presses it.
  AddButton(*end, L::kLogout, "Logout")->SetDefault();
  AddButton(*end, L::kExit, "Exit");
  // GTK has no window menu to carry it: a button of its own.
  auto* about = new wxButton(this, wxID_ABOUT, "About Overseer...");
  about->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    CAboutDlg dialog(this, MakeAboutBoxTexts("Overseer", CSoftwareVersion(true).Format()), wxNullBitmap);
    dialog.ShowModal();
  });
  end->Add(about, 0, wxALL, 2);
  left->Add(end, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 1, wxEXPAND);
  top->Add(right, 0, wxEXPAND);
  SetSizerAndFit(top);

  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  // Closing the window takes the same path as "Exit". The event is not skipped, so the window
  // stays until the logic ends the run.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_logic.OnButton(CConsoleMainLogic::kExit); });
  // The logic opens only after the controls are in the maps; a call to change a button made
  // earlier would be ignored without notice.
  m_logic.Open(debugMode);
  // Opening the logic may hide buttons or change their texts, so the window is laid out and fitted
  // again.
  Layout();
  Fit();
}

CWxConsoleMainDialog::~CWxConsoleMainDialog() {
  // The open views are children that go after this window's members.
  if (m_informationWindows != nullptr) m_informationWindows->Detach();
  m_connectionTimer.Stop();
  m_statusTimer.Stop();
}

wxButton* CWxConsoleMainDialog::AddButton(wxSizer& sizer, int id, const char* text) {
  // Ids 1 and 2 are the toolkit's OK and Cancel; the others are the window's own.
  auto* button = new wxButton(this, id == CConsoleMainLogic::kLogout ? wxID_OK
                                    : id == CConsoleMainLogic::kExit ? wxID_CANCEL
                                                                      : id,
                              text);
  // The handler passes the console's own id, not the toolkit's: "Logout" is wxID_OK as a control
  // but reaches the logic as kLogout. As the event is not skipped, the toolkit's own handling of
  // OK and Cancel does not end the dialog.
  button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { m_logic.OnButton(id); });
  sizer.Add(button, 0, wxEXPAND | wxALL, 2);
  // Keyed by the console's id as well, so EnableButton(kExit, false) finds the button whose
  // control id is wxID_CANCEL.
  m_buttons[id] = button;
  return button;
}

wxStaticText* CWxConsoleMainDialog::AddField(wxSizer& sizer, int id, const char* label) {
  sizer.Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  // The field keeps its width of 200 when its text changes, because automatic resizing is off;
  // otherwise the centred value and its coloured background would change size with each update.
  auto* field = new wxStaticText(this, id, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  sizer.Add(field, 0, wxEXPAND);
  m_fields[id] = field;
  return field;
}

bool CWxConsoleMainDialog::Run() {
  CentreOnScreen();  // where a window without a stored position opens
  // Made after the centring and kept for the whole run, because the rectangle to save is read from
  // it at the end.
  CWxWindowPosition position(*this, "Main", false);
  position.Restore(m_settings.GetWindowPosition("Main"));
  m_connectionTimer.Start(CConsoleMainLogic::kConnectionTimerMs);
  m_statusTimer.Start(CConsoleMainLogic::kStatusTimerMs);
  // Returns only when EndDialog ends the loop: wxID_OK stands for a logout, another result for an
  // exit.
  const bool logout = m_loop.Run() == wxID_OK;
  // The timers stop before the logic is told of the end, so that no tick reaches it afterwards.
  m_connectionTimer.Stop();
  m_statusTimer.Stop();
  (void)m_settings.SetWindowPosition("Main", position.RectToSave(), false);
  m_logic.OnDestroy();
  return logout;
}

void CWxConsoleMainDialog::EnableButton(int id, bool enabled) {
  if (auto it = m_buttons.find(id); it != m_buttons.end()) it->second->Enable(enabled);
}

void CWxConsoleMainDialog::ShowButton(int id, bool shown) {
  if (auto it = m_buttons.find(id); it != m_buttons.end()) it->second->Show(shown);
}

void CWxConsoleMainDialog::SetButtonText(int id, std::string_view text) {
  if (auto it = m_buttons.find(id); it != m_buttons.end()) it->second->SetLabel(Wx(text));
}

void CWxConsoleMainDialog::ShowStatus(const ConsoleStatusPanel& panel) {
  // Pairs each field id with its part of the panel. The pointers are used only within this call,
  // while the panel is alive.
  const std::pair<int, const StatusField*> fields[] = {
      {kUpTime, &panel.upTime},     {kProcessor, &panel.processor}, {kFailover, &panel.failover},
      {kConnections, &panel.connections}, {kInputs, &panel.audioInputs}, {kOutputs, &panel.audioOutputs},
      {kTrunking, &panel.trunking}, {kTrunks, &panel.activeTrunks},
  };
  for (const auto& [id, field] : fields) {
    auto it = m_fields.find(id);
    // Without trunking the last two pairs have no control and are passed over.
    if (it == m_fields.end()) continue;
    it->second->SetLabel(Wx(field->text));
    // The null colour takes back an earlier background, so a field that was coloured returns to
    // its normal look.
    if (field->colour == StatusColour::Default) it->second->SetBackgroundColour(wxNullColour);
    else it->second->SetBackgroundColour(Colour(field->colour));
    it->second->Refresh();
  }
  // Done once after all the fields, not for each of them.
  Layout();
}

bool CWxConsoleMainDialog::Confirm(std::string_view text, std::string_view caption) {
  // An answer other than Yes counts as a refusal.
  return wxMessageBox(Wx(text), Wx(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

bool CWxConsoleMainDialog::HasWindow(int buttonId) const {
  // A window can come from the table of openers or from the information windows, which are
  // optional and may be null.
  return m_openers.count(buttonId) > 0 || (m_informationWindows != nullptr && m_informationWindows->Has(buttonId));
}

void CWxConsoleMainDialog::OpenWindow(int buttonId) {
  // This test also protects the last branch: if no opener has the id, the information windows must
  // have it, so the pointer is not null there.
  if (!HasWindow(buttonId)) return;
  if (m_openers.count(buttonId) > 0) {
    // An opener is preferred when both sources know the id. It gets this window as its argument
    // and, unlike the information windows, no callback for the closing.
    m_openers.at(buttonId)(this);
  } else {
    m_informationWindows->Open(buttonId, this, [this](int id) { m_logic.OnWindowClosed(id); });
  }
}

// Ends the loop that Run is waiting in; the position is saved and the logic told there, not here.
void CWxConsoleMainDialog::EndDialog(bool logout) { m_loop.End(logout ? wxID_OK : wxID_CANCEL); }

}  // namespace orun
