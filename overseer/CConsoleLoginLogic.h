#pragma once
// The console's login window without its toolkit.
//
//   Open:  a server configured (else the connection window once), top-most
//          with AlwaysOnTop, the edits from the profile ("admin"), the
//          automatic-login box; the run's first login window logs in at
//          once when automatic login is on; both edits locked when domain
//          login is on or the command line gave the login.
//   "LOGIN": session state 2 (the timer then logs in).
//   Timer 10000 (100 ms): the running login's progress; with the connection
//          window closed and a login due (state 2, no retry pending or its
//          5-second timer expired) a login starts.
//   Timer 10001 (5,000 ms): with "Login Automatically" checked and the
//          session idle (1) or failed (5): state 2. "Configure..." stops it
//          for the rest of this window.
//
// Domain login: the running user's account is proved to the directory (on
// the domain login's worker); its name goes as login name and password
// field (enciphered by the link); a failure shows "Failed to validate the
// login using Domain Authentication!" and leaves the session failed (5).
//
// Threads: the user-interface thread.
#include <string>

#include "client/IDomainLogin.h"
#include "overseer/IConsoleLoginSession.h"
#include "overseer/IConsoleLoginView.h"

namespace orun {

class CConsoleSettings;

inline constexpr const char* kConsoleLoginNameRequiredText = "Login Name required.";
inline constexpr const char* kConsoleAttemptingText = "Attempting to connect to Crossbar...";
inline constexpr const char* kConsoleDomainFailedText = "Failed to validate the login using Domain Authentication!";

class CConsoleLoginLogic {
 public:
  static constexpr int kLoginTimer = 10000;
  static constexpr int kLoginTimerMs = 100;
  static constexpr int kAutomaticTimer = 10001;
  static constexpr int kAutomaticTimerMs = 5000;

  // loginGiven: the command line gave the login.
  CConsoleLoginLogic(IConsoleLoginView& view, IConsoleLoginSession& session, CConsoleSettings& settings,
                     IDomainLogin& domainLogin, bool loginGiven)
      : m_view(view), m_session(session), m_settings(settings), m_domainLogin(domainLogin), m_loginGiven(loginGiven) {}

  // firstWindow: the run's flag, cleared here.
  void Open(bool& firstWindow);
  void OnLoginButton();
  void OnConfigureButton();
  void OnAutomaticLoginClicked(bool checked);
  void OnTimer(int id);
  bool IsAutomaticTimerStopped() const { return m_automaticStopped; }

 private:
  bool CheckServerConfigured();
  void AttemptLogin();
  void OnDomainLogin(const DomainLoginResult& result);
  void StartSessionLogin(const std::string& name, const std::string& password);
  void FollowLogin();
  void UpdateEdits();

  IConsoleLoginView& m_view;
  IConsoleLoginSession& m_session;
  CConsoleSettings& m_settings;
  IDomainLogin& m_domainLogin;
  const bool m_loginGiven;
  bool m_domainRunning = false;
  bool m_automatic = false;
  bool m_configurationOpen = false;
  bool m_automaticStopped = false;
  bool m_loginRunning = false;
  bool m_updateRunning = false;  // the update dialog's own loop may fire the timers
  bool m_ended = false;
};

}  // namespace orun
