/*
 * Runs the login dialog and the panel as blocking calls, publishing a pointer to the window while
 * it runs so that requests can reach it. The stop flag is never cleared: later runs return at
 * once.
 */
#include "deskset/wx/CWxDesksetWindows.h"

#include <wx/app.h>

#include "deskset/DesksetDlgIds.h"
#include "deskset/IPanelWindowSession.h"

namespace orun {

LoginDialogResult CWxDesksetWindows::RunLoginDialog(bool firstStart) {
  if (m_stopRequested) return LoginDialogResult::Cancelled;
  LoginDialogResult result;
  {
    const bool touchLayout = m_parts.profile.GetMaximizeWindow() && m_parts.profile.GetTouchScreen();
    CWxLoginDialog dialog(m_parts, m_fixedCredentials, touchLayout);
    m_active = &dialog;
    m_login = &dialog;
    result = dialog.Run(firstStart);
    // Cleared before the block destroys the dialog, so pending events handled afterwards cannot
    // reach a dead window.
    m_login = nullptr;
    m_active = nullptr;
  }
  AfterWindow();
  // AfterWindow may just have handled a stop, so even a LoggedIn result becomes Cancelled.
  return m_stopRequested ? LoginDialogResult::Cancelled : result;
}

PanelResult CWxDesksetWindows::RunPanel() {
  if (m_stopRequested) {
    // No panel will open to end this session, so it is logged out here.
    m_panel.session.Logout();
    return PanelResult::Closed;
  }
  PanelResult result;
  {
    CDesksetDlg panel(nullptr, m_panel);
    m_active = &panel;
    m_panelWindow = &panel;
    result = panel.Run();
    m_panelWindow = nullptr;
    m_active = nullptr;
  }
  AfterWindow();
  return m_stopRequested ? PanelResult::Closed : result;
}

void CWxDesksetWindows::RequestStop() {
  m_stopRequested = true;
  m_modalStop.Request();
}

void CWxDesksetWindows::RequestShutDown() {
  if (m_login) m_login->RequestShutDown();
  if (m_panelWindow) m_panelWindow->PostCommand(panel::kShutDownQuestion, 0);
}

void CWxDesksetWindows::AfterWindow() {
  // The window and every event addressed to it are gone; what remains (a
  // stop request posted meanwhile) is handled before the next one opens.
  if (wxTheApp) wxTheApp->ProcessPendingEvents();
}

}  // namespace orun
