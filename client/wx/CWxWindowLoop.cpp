#include "client/wx/CWxWindowLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

namespace orun {

CWxWindowLoop::CWxWindowLoop(wxTopLevelWindow& window) : m_window(window) {
  m_window.Bind(wxEVT_IDLE, &CWxWindowLoop::OnIdle, this);
  m_window.Bind(wxEVT_ACTIVATE, &CWxWindowLoop::OnActivate, this);
}

CWxWindowLoop::~CWxWindowLoop() {
  m_window.Unbind(wxEVT_ACTIVATE, &CWxWindowLoop::OnActivate, this);
  m_window.Unbind(wxEVT_IDLE, &CWxWindowLoop::OnIdle, this);
}

int CWxWindowLoop::Run() {
  if (m_ended) return m_code;
  m_window.Show();
  wxGUIEventLoop loop;
  m_loop = &loop;
  (void)loop.Run();
  m_loop = nullptr;
  m_exiting = false;
  m_window.Hide();  // as a modal window's end hides it
  return m_code;
}

void CWxWindowLoop::End(int code) {
  if (m_ended) return;
  m_ended = true;
  m_code = code;
  if (!ExitIfActive()) wxWakeUpIdle();  // a modal dialog's loop runs: this one ends once it is back
}

bool CWxWindowLoop::ExitIfActive() {
  if (m_loop == nullptr || m_exiting || wxEventLoopBase::GetActive() != m_loop) return false;
  m_exiting = true;  // a second exit would end the loop around this one
  m_loop->Exit(m_code);
  return true;
}

void CWxWindowLoop::OnActivate(wxActivateEvent& event) {
  event.Skip();
  if (!event.GetActive()) return;
  // A modeless window that closed while it held the focus leaves none of
  // this window's controls focused, and then Escape and every key reach
  // nothing: the dialog gives it to the control it remembers, else the first.
  const wxWindow* focus = wxWindow::FindFocus();
  if (focus == nullptr || wxGetTopLevelParent(const_cast<wxWindow*>(focus)) != &m_window) m_window.SetFocus();
}

void CWxWindowLoop::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_ended) (void)ExitIfActive();
}

}  // namespace orun
