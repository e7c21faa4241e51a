/*
 * Runs the login window as the view of the login logic: buttons, check box and both timers feed
 * the logic, and the logic drives the controls and ends the dialog. Run starts the timers, places
 * the window and opens the logic, which may already finish the login before anything is shown;
 * otherwise the modal loop follows. EndDialog serves both cases, so Run gives the same result
 * either way. The destructor saves the window's position.
 */
#include "overseer/wx/CWxConsoleLoginDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/CWxUpdateDialog.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/CWxConsoleConnectionDialog.h"

namespace orun {
namespace {

wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CWxConsoleLoginDialog::CWxConsoleLoginDialog(IConsoleLoginSession& session, CConsoleSettings& settings,
                                             bool loginGiven, bool serverGiven)
    : wxDialog(nullptr, wxID_ANY,
               wxString::FromUTF8(WindowTitle(kProductShortName, "Overseer Login", CConsoleSettings::GetProfileName()))),
      m_settings(settings),
      m_serverGiven(serverGiven),
      m_domainLogin(*this),
      m_logic(*this, session, settings, m_domainLogin, loginGiven),
      m_loginTimer(this, CConsoleLoginLogic::kLoginTimer),
      m_automaticTimer(this, CConsoleLoginLogic::kAutomaticTimer) {
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  m_name = new wxTextCtrl(this, 1038);
  m_name->SetMaxLength(20);
  // Limited to 20 characters like the name, and shown masked.
  m_password = new wxTextCtrl(this, 1039, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
  m_password->SetMaxLength(20);
  grid->Add(new wxStaticText(this, wxID_ANY, "Login Name:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_name, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Login Password:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_password, 1, wxEXPAND);
  grid->AddGrowableCol(1);
  m_login = new wxButton(this, wxID_OK, "LOGIN");
  m_login->SetDefault();
  auto* configure = new wxButton(this, 1045, "Configure...");
  m_automatic = new wxCheckBox(this, 1046, "Login Automatically");
  // The width of 320 is reserved while the text is still empty, so that the window is fitted with
  // room for later messages.
  m_message = new wxStaticText(this, 1048, wxEmptyString, wxDefaultPosition, wxSize(320, -1));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(m_login, 0, wxRIGHT, 6);
  buttons->Add(configure, 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxALL | wxEXPAND, 8);
  top->Add(m_automatic, 0, wxLEFT | wxRIGHT, 8);
  top->Add(buttons, 0, wxALL | wxALIGN_CENTER, 8);
  top->Add(m_message, 0, wxALL | wxEXPAND, 8);
  SetSizerAndFit(top);

  // The event is not skipped, so the toolkit does not end the dialog although the button is
  // wxID_OK. Only the logic ends it, through EndDialog.
  m_login->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnLoginButton(); });
  configure->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Stopped first, so that an automatic login cannot start while the user is changing the
    // configuration.
    m_automaticTimer.Stop();
    m_logic.OnConfigureButton();
  });
  m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_logic.OnAutomaticLoginClicked(m_automatic->GetValue()); });
  // One handler serves both timers; the logic tells them apart by the id.
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}

CWxConsoleLoginDialog::~CWxConsoleLoginDialog() {
  m_loginTimer.Stop();
  m_automaticTimer.Stop();
  (void)m_settings.SetWindowPosition("Login", m_position.RectToSave(), false);
}

bool CWxConsoleLoginDialog::Run(bool& firstWindow) {
  // Both timers start before the logic opens, so that an EndDialog called during the opening stops
  // them. Started afterwards, they would run on for a dialog that has already ended.
  m_loginTimer.Start(CConsoleLoginLogic::kLoginTimerMs);
  m_automaticTimer.Start(CConsoleLoginLogic::kAutomaticTimerMs);
  CentreOnScreen();  // where a window without a stored position opens
  m_position.Restore(m_settings.GetWindowPosition("Login"));
  m_logic.Open(firstWindow);
  if (m_endedEarly) return m_earlyLogin;  // ended during the opening: never shown
  return ShowModal() == wxID_OK;
}

void CWxConsoleLoginDialog::SetMessage(std::string_view text) { m_message->SetLabel(Wx(text)); }

void CWxConsoleLoginDialog::SetEdits(std::string_view name, std::string_view password) {
  // Filling the edits this way sends no text events.
  m_name->ChangeValue(Wx(name));
  m_password->ChangeValue(Wx(password));
}

std::string CWxConsoleLoginDialog::NameText() { return m_name->GetValue().utf8_string(); }
std::string CWxConsoleLoginDialog::PasswordText() { return m_password->GetValue().utf8_string(); }

void CWxConsoleLoginDialog::EnableEdits(bool enabled) {
  m_name->Enable(enabled);
  m_password->Enable(enabled);
}

void CWxConsoleLoginDialog::EnableLoginButton(bool enabled) { m_login->Enable(enabled); }
void CWxConsoleLoginDialog::FocusNameEdit() { m_name->SetFocus(); }
void CWxConsoleLoginDialog::SetAutomaticLoginCheck(bool checked) { m_automatic->SetValue(checked); }

void CWxConsoleLoginDialog::SetTopmost(bool topmost) {
  // Only the one style bit changes; the others are read back and kept.
  SetWindowStyleFlag(topmost ? GetWindowStyleFlag() | wxSTAY_ON_TOP : GetWindowStyleFlag() & ~wxSTAY_ON_TOP);
}

void CWxConsoleLoginDialog::EndDialog(bool loggedIn) {
  m_loginTimer.Stop();
  m_automaticTimer.Stop();
  // EndModal needs a running modal loop. Before that the result is kept in the two flags, which
  // Run reads once the logic has opened: an early login makes Run return true without showing the
  // window.
  if (IsModal()) {
    EndModal(loggedIn ? wxID_OK : wxID_CANCEL);
    return;
  }
  m_endedEarly = true;
  m_earlyLogin = loggedIn;
}

bool CWxConsoleLoginDialog::RunConfigurationDialog() {
  // A child of this window and modal to it; true means that "Apply" was accepted.
  CWxConsoleConnectionDialog dialog(this, m_settings, m_serverGiven);
  return dialog.ShowModal() == wxID_OK;
}

UpdateDialogResult CWxConsoleLoginDialog::RunUpdateDialog(IUpdateDownload& download) {
  CWxUpdateDialog dialog(this, "Overseer Update", "Overseer");
  // The handler is set before the dialog runs. A result other than wxID_OK counts as Cancel.
  dialog.SetHandler(&download);
  return dialog.Run() == wxID_OK ? UpdateDialogResult::Ok : UpdateDialogResult::Cancel;
}

}  // namespace orun
