#pragma once
// The login dialog without its toolkit: fills the edits from the profile,
// logs in when asked, automatically on a timer or when the session says a
// reconnect is due, by name and password or by domain login, and follows the
// session's progress so the dialog never waits.
//
//   Open:  a server configured (else the configuration dialog once), edits
//          from the profile, session reset; the program's first dialog logs
//          in at once when automatic login is on; edits locked when the
//          command line gave the credentials or domain login is on.
//   Tick (every kTickMs): a running login's progress; a due reconnect
//          starts a login; every retry period, with automatic login on and
//          the session idle or failed, a reconnect is requested (5 s three
//          times, then 30 s).
//   Login: domain login (on its worker) or the edits; an empty name is
//          refused; then the session logs in.
//
// Threads: the user-interface thread; the retry timer reads MonotonicMs()
// (tests install a CManualClock).
#include <cstdint>
#include <string>

#include "client/CProfileSettings.h"
#include "deskset/COnScreenKeyboard.h"
#include "deskset/IConfigurationDialogRunner.h"
#include "client/IDomainLogin.h"
#include "deskset/ILoginDialogSession.h"
#include "deskset/ILoginDialogView.h"
#include "platform/power/IPowerControl.h"

namespace orun {

inline constexpr const char* kLoginNameRequiredText = "Login Name required.";
inline constexpr const char* kDomainLoginFailedText = "Failed to validate the login using Domain Authentication!";
inline constexpr const char* kAttemptingToConnectText = "Attempting to connect to Crossbar...";

struct LoginDialogServices {
  ILoginDialogSession& session;
  CProfileSettings& profile;
  IConfigurationDialogRunner& configuration;
  IDomainLogin& domainLogin;
  IPowerControl& power;
};

class CLoginDialogLogic {
 public:
  static constexpr std::uint32_t kTickMs = 100;
  static constexpr std::uint32_t kRetryMs = 5000;
  static constexpr std::uint32_t kSlowRetryMs = 30000;
  static constexpr int kRetriesBeforeSlow = 3;
  static constexpr int kNameEditId = 1038;
  static constexpr int kPasswordEditId = 1039;

  // fixedCredentials: the command line gave name and password.
  CLoginDialogLogic(ILoginDialogView& view, const LoginDialogServices& services, bool fixedCredentials);

  // The dialog opens; firstStart is the program's flag, cleared here.
  void Open(bool& firstStart);
  void Tick();
  void OnLoginButton();
  void OnConfigureButton();
  void OnAutomaticLoginClicked(bool checked);
  // The session (or the desktop) is ending: false refuses it.
  bool OnQueryEndSession();
  void OnShutDownRequest();
  // Whether a visible dialog may be moved (not when maximised).
  bool MayMove(bool visible) const { return !(m_maximized && visible); }

  bool IsLoginRunning() const { return m_loginRunning || m_domainRunning; }
  int RetryCount() const { return m_retryCount; }

 private:
  bool EnsureServerConfigured();
  void AttemptLogin();
  void OnDomainLogin(const DomainLoginResult& result);
  void StartSessionLogin(const std::string& name, const std::string& password);
  void FollowLogin();
  void LockEdits();

  ILoginDialogView& m_view;
  LoginDialogServices m_services;
  bool m_fixedCredentials;
  bool m_maximized = false;
  bool m_loginRunning = false;
  bool m_domainRunning = false;
  bool m_ended = false;
  int m_retryCount = 0;
  std::uint64_t m_nextRetryMs = 0;
};

}  // namespace orun
