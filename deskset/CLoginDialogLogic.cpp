/*
 * Runs the login dialog from opening to its result. The button, the automatic login box and the
 * retry clock only ask the session for a reconnect; Tick picks that up and calls AttemptLogin,
 * which takes the credentials from the edits or from the domain login. Both ways meet in
 * StartSessionLogin, and FollowLogin then polls the session until the attempt succeeds, fails or
 * calls for an update. Once m_ended is set, ticks and late domain results do nothing more.
 */
#include "deskset/CLoginDialogLogic.h"

#include "deskset/DesksetCommandLine.h"
#include "deskset/PanelModel.h"
#include "deskset/PanelShutDown.h"
#include "platform/Clock.h"
#include "platform/Text.h"

namespace orun {
namespace {

std::string CutToChars(const std::string& text, std::size_t maxChars) {
  return text.substr(0, Utf8PrefixBytes(text, maxChars));
}

}  // namespace

CLoginDialogLogic::CLoginDialogLogic(ILoginDialogView& view, const LoginDialogServices& services,
                                     bool fixedCredentials)
    : m_view(view), m_services(services), m_fixedCredentials(fixedCredentials) {}

void CLoginDialogLogic::Open(bool& firstStart) {
  CProfileSettings& profile = m_services.profile;
  m_maximized = profile.GetMaximizeWindow();
  // Comes before the credentials are read and the first login is tried, since it may run the
  // configuration dialog.
  EnsureServerConfigured();
  if (profile.GetAlwaysOnTop()) m_view.SetTopmost(true);
  std::string name, password;
  profile.GetLoginCredentials(name, password);
  m_view.SetEdits(name, password);
  m_view.SetAutomaticLoginCheck(profile.GetAutomaticLogin());
  m_services.session.Reset();
  // Only the program's first dialog logs in at once; after a logout the
  // retry timer takes its time, so a panel that logs out does not spin.
  if (firstStart) {
    firstStart = false;
    if (profile.GetAutomaticLogin()) AttemptLogin();
  }
  LockEdits();
  m_retryCount = 0;
  // Set last, so time spent in the configuration dialog above does not use up the first retry
  // period.
  m_nextRetryMs = MonotonicMs() + kRetryMs;
}

void CLoginDialogLogic::Tick() {
  if (m_ended) return;
  if (m_loginRunning) FollowLogin();
  // FollowLogin may just have ended the dialog, and no new attempt may start after that.
  if (m_ended) return;
  if (m_services.session.IsReconnectDue()) AttemptLogin();
  const std::uint64_t now = MonotonicMs();
  if (now < m_nextRetryMs) return;
  const int state = m_services.session.State();
  // Other session states are left alone, so the clock does not disturb an attempt under way; the
  // expiry is still moved on below.
  if (m_services.profile.GetAutomaticLogin() && (state == kSessionIdle || state == kSessionFailed)) {
    m_services.session.RequestReconnect();
    ++m_retryCount;
  }
  // The next expiry counts from this one's, as a periodic timer's would.
  const std::uint64_t period = m_retryCount >= kRetriesBeforeSlow ? kSlowRetryMs : kRetryMs;
  // An expiry due at 1000 ms but handled at 1040 ms sets the next one to 1000 plus the period, so
  // small delays do not add up.
  m_nextRetryMs += period;
  // After a stall of a whole period or more, the missed expiries are dropped instead of following
  // each other on successive ticks.
  if (m_nextRetryMs <= now) m_nextRetryMs = now + period;
}

void CLoginDialogLogic::OnLoginButton() { m_services.session.RequestReconnect(); }

void CLoginDialogLogic::OnConfigureButton() {
  // Holds reconnects back while the settings they would use are being edited.
  m_services.session.SetReconnectSuspended(true);
  if (m_services.configuration.RunConfigurationDialog()) {
    // LockEdits can only disable, so the edits are enabled first and locked again if the settings
    // now in force still require it.
    m_view.EnableEdits(true);
    LockEdits();
  }
  m_services.session.SetReconnectSuspended(false);
}

void CLoginDialogLogic::OnAutomaticLoginClicked(bool checked) {
  m_services.profile.SetAutomaticLogin(checked);
  if (checked) m_services.session.RequestReconnect();
}

bool CLoginDialogLogic::OnQueryEndSession() {
  if (!IsPanelModel()) return true;
  // The refusal is returned at once and the question is asked later, when the posted request
  // reaches OnShutDownRequest.
  m_view.PostShutDownRequest();
  return false;
}

void CLoginDialogLogic::OnShutDownRequest() {
  if (m_view.AskShutDown()) ShutDownPanel(m_services.power);
}

bool CLoginDialogLogic::EnsureServerConfigured() {
  if (!m_services.profile.GetServerIPAddress().empty()) return true;
  m_services.configuration.RunConfigurationDialog();
  // The stored address decides, not the dialog's result: closing it without entering one still
  // counts as not configured.
  return !m_services.profile.GetServerIPAddress().empty();
}

void CLoginDialogLogic::AttemptLogin() {
  // A request made during a running attempt is dropped here, not queued.
  if (IsLoginRunning() || m_ended) return;
  if (!EnsureServerConfigured()) return;
  if (m_services.profile.GetUseDomainAuthentication()) {
    // The edits are ignored: the account proves itself to the directory.
    m_domainRunning = true;
    m_services.domainLogin.Start([this](const DomainLoginResult& result) { OnDomainLogin(result); });
    return;
  }
  const std::string name = CutToChars(m_view.NameText(), kMaxLoginNameChars);
  const std::string password = CutToChars(m_view.PasswordText(), kMaxLoginPasswordChars);
  if (name.empty()) {
    m_view.SetMessage(kLoginNameRequiredText);
    m_view.FocusNameEdit();
    return;
  }
  StartSessionLogin(name, password);
}

void CLoginDialogLogic::OnDomainLogin(const DomainLoginResult& result) {
  m_domainRunning = false;
  // The directory may answer after the dialog has ended; its result must not start a session login
  // then.
  if (m_ended) return;
  if (!result.ok || result.accountName.empty()) {
    m_view.SetMessage(kDomainLoginFailedText);
    // The session is told as well as the view, because Tick decides on automatic retries from the
    // session's state.
    m_services.session.SetFailed(kDomainLoginFailedText);
    return;
  }
  // The server compares the deciphered password with the name.
  const std::string name = CutToChars(result.accountName, kMaxLoginNameChars);
  StartSessionLogin(name, name);
}

void CLoginDialogLogic::StartSessionLogin(const std::string& name, const std::string& password) {
  m_view.EnableLoginButton(false);
  m_view.SetMessage(kAttemptingToConnectText);
  m_loginRunning = true;
  m_services.session.StartLogin(name, password);
  // Checked at once, so an attempt that has already finished does not wait for the next tick.
  FollowLogin();
}

void CLoginDialogLogic::FollowLogin() {
  switch (m_services.session.Progress()) {
    case LoginAttemptProgress::Running:
      return;
    case LoginAttemptProgress::LoggedIn:
      m_loginRunning = false;
      // Set before EndDialog, so a tick arriving during that call returns immediately.
      m_ended = true;
      m_view.EndDialog(LoginDialogResult::LoggedIn);
      return;
    case LoginAttemptProgress::QuitForUpdate:
      m_loginRunning = false;
      m_ended = true;
      m_view.EndDialog(LoginDialogResult::QuitForUpdate);
      return;
    // An attempt that reports None is handled as a failure; otherwise the login button would stay
    // disabled.
    case LoginAttemptProgress::Failed:
    case LoginAttemptProgress::None:
      m_loginRunning = false;
      m_view.SetMessage(m_services.session.ErrorText());
      m_view.EnableLoginButton(true);
      return;
  }
}

void CLoginDialogLogic::LockEdits() {
  if (m_fixedCredentials || m_services.profile.GetUseDomainAuthentication()) m_view.EnableEdits(false);
}

}  // namespace orun
