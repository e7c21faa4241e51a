#pragma once
// Stands in for the panel's session until it is built: it follows the
// reconnect requests the login dialog makes, but every login fails with a
// text that says why, so the dialog, its timers and its retries run as
// they will with the real session.
#include "deskset/ILoginDialogSession.h"

namespace orun {

inline constexpr const char* kNoPanelSessionText = "The panel session is not available in this build.";

class CPanelSessionStandIn final : public ILoginDialogSession {
 public:
  void Reset() override;
  void RequestReconnect() override;
  bool IsReconnectDue() override { return m_due && !m_suspended; }
  void SetReconnectSuspended(bool suspended) override { m_suspended = suspended; }
  int State() override { return m_state; }
  void StartLogin(const std::string& name, const std::string& password) override;
  LoginAttemptProgress Progress() override { return m_progress; }
  std::string ErrorText() override { return m_errorText; }
  void SetFailed(const std::string& errorText) override;
  // The panel's logout.
  void Logout();

 private:
  bool m_due = false;
  bool m_suspended = false;
  int m_state = kSessionIdle;
  LoginAttemptProgress m_progress = LoginAttemptProgress::None;
  std::string m_errorText;
};

}  // namespace orun
