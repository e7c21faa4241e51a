#pragma once
// What the login dialog needs of the panel's session: reset it, ask for and
// follow a reconnect, start a login and follow its progress without
// waiting, and mark a login that failed before it reached the server.
//
// Threads: the user-interface thread only.
#include <string>

namespace orun {

// The session's states the dialog looks at.
inline constexpr int kSessionIdle = 1;
inline constexpr int kSessionLoggedIn = 4;
inline constexpr int kSessionFailed = 5;

enum class LoginAttemptProgress {
  None,           // no login started
  Running,        // connecting, checking for an update or waiting for the server's answer
  LoggedIn,
  Failed,         // ErrorText says why
  QuitForUpdate,  // an update was accepted and its installer started: the program ends
};

class ILoginDialogSession {
 public:
  virtual ~ILoginDialogSession() = default;
  virtual void Reset() = 0;
  virtual void RequestReconnect() = 0;
  virtual bool IsReconnectDue() = 0;
  virtual void SetReconnectSuspended(bool suspended) = 0;
  virtual int State() = 0;
  // Starts connecting and logging in; Progress follows it.
  virtual void StartLogin(const std::string& name, const std::string& password) = 0;
  virtual LoginAttemptProgress Progress() = 0;
  virtual std::string ErrorText() = 0;
  // A login that failed before the session was asked: state failed, errorText kept.
  virtual void SetFailed(const std::string& errorText) = 0;
};

}  // namespace orun
