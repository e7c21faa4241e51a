/*
 * Drives the login window by polling: the login button and the automatic timer ask the session for
 * a login, and the login timer starts the attempt once the session says it is due. An attempt
 * takes its name and password from the edits or from the domain login's callback, and both routes
 * meet in StartSessionLogin. From then on each login tick calls FollowLogin until the session
 * reports an outcome. Once m_ended is set, timer ticks and a late domain result are ignored.
 */
#include "overseer/CConsoleLoginLogic.h"

#include <string>

#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"

namespace orun {

// The dialog's own result is dropped and the address read again, so closing the dialog without
// giving one returns false.
bool CConsoleLoginLogic::CheckServerConfigured() {
  if (!m_settings.GetServerIPAddress().empty()) return true;
  // Timers can fire while the dialog is open; the flag keeps OnTimer from starting an attempt
  // meanwhile.
  m_configurationOpen = true;
  (void)m_view.RunConfigurationDialog();
  m_configurationOpen = false;
  return !m_settings.GetServerIPAddress().empty();
}

void CConsoleLoginLogic::UpdateEdits() {
  m_view.EnableEdits(!m_settings.GetUseDomainAuthentication() && !m_loginGiven);
}

void CConsoleLoginLogic::Open(bool& firstWindow) {
  (void)CheckServerConfigured();
  m_view.SetTopmost(m_settings.GetAlwaysOnTop());
  m_view.SetEdits(m_settings.GetUserName(), m_settings.GetPassword());
  m_automatic = m_settings.GetAutomaticLogin();
  m_view.SetAutomaticLoginCheck(m_automatic);
  const bool first = firstWindow;
  // Cleared whether or not automatic login is on, so a later login window of the same run does not
  // log in from Open.
  firstWindow = false;
  if (first && m_automatic) AttemptLogin();
  UpdateEdits();
}

void CConsoleLoginLogic::OnLoginButton() { m_session.RequestLogin(); }

void CConsoleLoginLogic::OnAutomaticLoginClicked(bool checked) {
  m_automatic = checked;
  (void)m_settings.SetAutomaticLogin(checked);
  if (checked) m_session.RequestLogin();
}

void CConsoleLoginLogic::OnConfigureButton() {
  m_configurationOpen = true;
  m_automaticStopped = true;
  if (m_view.RunConfigurationDialog()) UpdateEdits();
  m_configurationOpen = false;
}

void CConsoleLoginLogic::OnTimer(int id) {
  if (m_ended) return;
  if (id == kLoginTimer) {
    if (m_loginRunning) {
      FollowLogin();
      return;
    }
    if (!m_configurationOpen && m_session.GetState() == ConsoleSessionState::LoginRequested &&
        m_session.IsLoginDue())
      AttemptLogin();
    return;
  }
  if (id == kAutomaticTimer && !m_automaticStopped && m_automatic &&
      (m_session.GetState() == ConsoleSessionState::Idle || m_session.GetState() == ConsoleSessionState::Failed))
    m_session.RequestLogin();
}

void CConsoleLoginLogic::AttemptLogin() {
  // Nothing here changes the session's state while the domain login runs, so the timer can come
  // back every 100 ms; m_domainRunning keeps Start from being called twice.
  if (m_domainRunning || !CheckServerConfigured()) return;
  if (m_settings.GetUseDomainAuthentication()) {
    m_domainRunning = true;
    m_view.EnableLoginButton(false);
    m_domainLogin.Start([this](const DomainLoginResult& result) { OnDomainLogin(result); });
    return;
  }
  const std::string name = m_view.NameText();
  if (name.empty()) {
    m_view.SetMessage(kConsoleLoginNameRequiredText);
    m_view.FocusNameEdit();
    return;
  }
  StartSessionLogin(name, m_view.PasswordText());
}

void CConsoleLoginLogic::OnDomainLogin(const DomainLoginResult& result) {
  m_domainRunning = false;
  if (m_ended) return;
  if (!result.ok || result.accountName.empty()) {
    m_session.SetFailed(kConsoleDomainFailedText);
    m_view.SetMessage(kConsoleDomainFailedText);
    m_view.EnableLoginButton(true);
    return;
  }
  // The account's name goes where the password would: the server compares it, enciphered, with the name.
  StartSessionLogin(result.accountName, result.accountName);
}

void CConsoleLoginLogic::StartSessionLogin(const std::string& name, const std::string& password) {
  m_view.EnableLoginButton(false);
  m_view.SetMessage(kConsoleAttemptingText);
  (void)m_session.Login(name, password);
  // Set before FollowLogin, which clears it again when the login has already ended.
  m_loginRunning = true;
  FollowLogin();
}

void CConsoleLoginLogic::FollowLogin() {
  switch (m_session.GetLoginProgress()) {
    case ConsoleLoginProgress::WaitingForUpdateCheck:
    case ConsoleLoginProgress::WaitingForLoginResult: return;
    case ConsoleLoginProgress::UpdateOffered: {
      // A timer tick from inside the update dialog arrives here again with the same progress;
      // without this test it would open a second dialog.
      if (m_updateRunning) return;
      m_updateRunning = true;
      const UpdateDialogResult result = m_view.RunUpdateDialog(m_session.UpdateDownload());
      m_updateRunning = false;
      (void)m_session.UpdateDialogEnded(result);
      // Takes up the progress that follows the user's answer now instead of at the next tick.
      FollowLogin();
      return;
    }
    case ConsoleLoginProgress::LoggedIn:
      m_loginRunning = false;
      m_ended = true;
      m_view.EndDialog(true);
      return;
    case ConsoleLoginProgress::Quit:
      m_loginRunning = false;
      m_ended = true;
      m_view.EndDialog(false);
      return;
    // Any other progress counts as a failed login. m_ended stays false, so the window remains
    // usable for another attempt.
    default:
      m_loginRunning = false;
      m_view.SetMessage(m_session.GetErrorText());
      m_view.EnableLoginButton(true);
      return;
  }
}

}  // namespace orun
