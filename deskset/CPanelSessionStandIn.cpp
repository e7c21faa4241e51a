/*
 * Keeps the state the login dialog polls: a reconnect request stays due until the next login or
 * reset, and a login fails before StartLogin returns.
 */
#include "deskset/CPanelSessionStandIn.h"

namespace orun {

// The error text and the suspension survive a reset.
void CPanelSessionStandIn::Reset() {
  m_due = false;
  m_state = kSessionIdle;
  m_progress = LoginAttemptProgress::None;
}

void CPanelSessionStandIn::RequestReconnect() { m_due = true; }

void CPanelSessionStandIn::StartLogin(const std::string&, const std::string&) {
  m_due = false;
  SetFailed(kNoPanelSessionText);
}

void CPanelSessionStandIn::SetFailed(const std::string& errorText) {
  m_state = kSessionFailed;
  m_progress = LoginAttemptProgress::Failed;
  m_errorText = errorText;
}

void CPanelSessionStandIn::Logout() { Reset(); }

}  // namespace orun
