#pragma once
// "Overseer Login": the two edits, "LOGIN", "Configure...", "Login
// Automatically" and the message line, with timers 10000 and 10001.
// Everything it decides is CConsoleLoginLogic's.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include "client/wx/CWxDomainLogin.h"
#include "client/wx/CWxWindowPosition.h"
#include "overseer/CConsoleLoginLogic.h"

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

namespace orun {

class CWxConsoleLoginDialog final : public wxDialog, private IConsoleLoginView {
 public:
  CWxConsoleLoginDialog(IConsoleLoginSession& session, CConsoleSettings& settings, bool loginGiven,
                        bool serverGiven);
  ~CWxConsoleLoginDialog() override;

  // Opens (the logic's opening steps) and runs modally: true after a login.
  bool Run(bool& firstWindow);
  // A stop request: ends the run without a login, as Cancel does.
  void Stop() { EndDialog(false); }

 private:
  void SetMessage(std::string_view text) override;
  void SetEdits(std::string_view name, std::string_view password) override;
  std::string NameText() override;
  std::string PasswordText() override;
  void EnableEdits(bool enabled) override;
  void EnableLoginButton(bool enabled) override;
  void FocusNameEdit() override;
  void SetAutomaticLoginCheck(bool checked) override;
  void SetTopmost(bool topmost) override;
  void EndDialog(bool loggedIn) override;
  bool RunConfigurationDialog() override;
  UpdateDialogResult RunUpdateDialog(IUpdateDownload& download) override;

  CConsoleSettings& m_settings;
  const bool m_serverGiven;
  CWxDomainLogin m_domainLogin;  // before the logic, which uses it
  CConsoleLoginLogic m_logic;
  wxTextCtrl* m_name = nullptr;
  wxTextCtrl* m_password = nullptr;
  wxButton* m_login = nullptr;
  wxCheckBox* m_automatic = nullptr;
  wxStaticText* m_message = nullptr;
  wxTimer m_loginTimer;
  wxTimer m_automaticTimer;
  CWxWindowPosition m_position{*this, "Login", false};  // saved when the window goes
  bool m_endedEarly = false;  // EndDialog came before the modal run
  bool m_earlyLogin = false;
};

}  // namespace orun
