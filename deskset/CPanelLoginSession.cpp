/*
 * Translates the session's login steps into the outcomes the login dialog acts on. StartLogin sets
 * the login going, and each Progress call then asks the session to continue it.
 */
#include "deskset/CPanelLoginSession.h"

namespace orun {
namespace {

LoginAttemptProgress AttemptProgress(LoginProgress progress) {
  switch (progress) {
    case LoginProgress::None: return LoginAttemptProgress::None;
    case LoginProgress::WaitingForUpdateCheck:
    case LoginProgress::UpdateOffered:
    case LoginProgress::WaitingForLoginResult: return LoginAttemptProgress::Running;
    case LoginProgress::LoggedIn: return LoginAttemptProgress::LoggedIn;
    case LoginProgress::Failed: return LoginAttemptProgress::Failed;
    case LoginProgress::Quit: return LoginAttemptProgress::QuitForUpdate;
  }
  // Reached by a value that no case names, which counts as a failed login.
  return LoginAttemptProgress::Failed;
}

}  // namespace

void CPanelLoginSession::StartLogin(const std::string& name, const std::string& password) {
  // The dialog follows with Progress at once, which also runs an offered update.
  (void)m_session.Login(name, password);
}

LoginAttemptProgress CPanelLoginSession::Progress() {
  // Returning before ContinueLogin keeps the session from moving on while its update is still
  // open.
  if (m_updateDialogRunning) return LoginAttemptProgress::Running;
  LoginProgress progress = m_session.ContinueLogin();
  if (progress == LoginProgress::UpdateOffered) {
    m_updateDialogRunning = true;
    const UpdateDialogResult result = m_runUpdateDialog(m_session.UpdateDownload());
    m_updateDialogRunning = false;
    // The dialog's result gives the progress that replaces the offer.
    progress = m_session.UpdateDialogEnded(result);
  }
  return AttemptProgress(progress);
}

}  // namespace orun
