/*
 * Runs the main window on two timers and the button events. The connection timer ends the window
 * when the link is lost, and the status timer redraws the panel when the session has a new status.
 * Buttons end the window, send a confirmed request or open a window, with m_openWindows recording
 * the modeless ones. After m_ended is set, further ticks and buttons do nothing.
 */
#include "overseer/CConsoleMainLogic.h"

#include <cstdint>

#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleStatusPanel.h"

namespace orun {

bool CConsoleMainLogic::IsModeless(int buttonId) {
  return buttonId == kClientStatistics || buttonId == kSipRegistrations || buttonId == kActivityLog ||
         buttonId == kDebugLog || buttonId == kCommandFiles;
}

void CConsoleMainLogic::Open(bool debugMode) {
  const bool full = m_session.HasFullPrivileges();
  for (int id : {kClientConfiguration, kGroupConfiguration, kRemoteConfiguration, kUserInterfaceSettings,
                 kClientStatistics, kSipRegistrations, kActivityLog, kReports, kDebugLog})
    m_view.EnableButton(id, m_view.HasWindow(id));
  m_view.EnableButton(kSystemSettings, full && m_view.HasWindow(kSystemSettings));
  m_view.EnableButton(kRestartSystem, full);
  // Stays off until a status arrives whose panel changes the failover button.
  m_view.EnableButton(kForceFailover, false);
  m_view.ShowButton(kDebugLog, debugMode);
  m_view.ShowButton(kCommandFiles, m_view.HasWindow(kCommandFiles));
  m_view.ShowButton(kRemoteConfiguration, m_session.GetTrunkingKind() != TrunkingKind::None);
}

int CConsoleMainLogic::ConfiguredClients() const {
  int count = 0;
  // The key is the cursor that GetNextLabel moves on; -1 starts before the first label, and a
  // negative result ends the count.
  std::int16_t key = -1;
  while (m_store.GetNextLabel(key, kKindClient, 0) >= 0) ++count;
  return count;
}

void CConsoleMainLogic::OnTimer(int id) {
  if (m_ended) return;
  if (id == kConnectionTimer && !m_session.CheckConnection()) {
    m_ended = true;
    m_view.EndDialog(true);
    return;
  }
  // The timer's id is tested first, so a connection tick does not use up a new status that has not
  // been shown.
  if (id != kStatusTimer || !m_session.TakeNewStatus()) return;
  const ConsoleStatusPanel panel = BuildStatusPanel(m_session.GetStatus(), ConfiguredClients(),
                                                    m_session.GetTrunkingKind(), m_session.HasFullPrivileges());
  m_view.ShowStatus(panel);
  if (panel.failoverButtonChanged) {
    m_view.SetButtonText(kForceFailover, panel.failoverButtonText);
    m_view.EnableButton(kForceFailover, panel.failoverButtonEnabled);
  }
}

void CConsoleMainLogic::SendConfirmed(const char* text, const char* caption, MessageId id) {
  if (!m_view.Confirm(text, caption)) return;
  const std::uint8_t yes = 1;
  (void)m_session.Send(id, 0, &yes, sizeof yes);
}

void CConsoleMainLogic::OnButton(int id) {
  if (m_ended) return;
  switch (id) {
    case kLogout:
    case kExit:
      m_ended = true;
      // True stands for logging out, as for a lost link in OnTimer; Exit passes false.
      m_view.EndDialog(id == kLogout);
      return;
    case kRestartSystem:
      // The privilege is tested again at the click and does not rest on the button's enabled
      // state.
      if (m_session.HasFullPrivileges()) SendConfirmed(kRestartText, kRestartCaption, MessageId::ADMIN_SYSTEM_RESTART_REQUEST);
      return;
    case kForceFailover:
      if (m_session.HasFullPrivileges()) SendConfirmed(kFailoverText, kFailoverCaption, MessageId::ADMIN_FORCE_FAILOVER);
      return;
    default: break;
  }
  if (!m_view.HasWindow(id)) return;
  if (!IsModeless(id)) {
    m_view.OpenWindow(id);
    return;
  }
  // The insert is both test and record: a second click finds the id present and opens nothing.
  if (!m_openWindows.insert(id).second) return;  // open already
  m_view.EnableButton(id, false);
  m_view.OpenWindow(id);
}

void CConsoleMainLogic::OnWindowClosed(int buttonId) {
  // Only a window recorded as open gives its button back, so a stray or repeated close enables
  // nothing.
  if (m_openWindows.erase(buttonId) > 0) m_view.EnableButton(buttonId, true);
}

}  // namespace orun
