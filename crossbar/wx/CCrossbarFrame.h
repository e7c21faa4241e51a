#pragma once
// Crossbar's main window: a read-only log pane under a File/Help menu. All
// decisions are CMainWindowLogic's; this frame draws the pane's lines and
// turns window events into calls.
//
// Threads: window thread only. Worker threads reach the pane through
// CLogPane's queue, which a 100 ms timer drains; the same timer collects
// SIGINT/SIGTERM and closes the window without the question.
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "crossbar/CLogPane.h"
#include "crossbar/CMainWindowLogic.h"
#include "crossbar/wx/CCrossbarAboutDlg.h"

namespace orun {

class CCrossbarFrame final : public wxFrame {
 public:
  // ask: nullptr asks with a message box.
  CCrossbarFrame(CMainWindowLogic& logic, CLogPane& pane, CMainWindowLogic::AskFunction ask = nullptr);

  // Moves queued lines into the text control (the timer calls it too).
  void DrainPane();
  wxTextCtrl* PaneControl() const { return m_paneControl; }
  // The modeless About box once Help/About has opened it; else null.
  CCrossbarAboutDlg* AboutBox() const { return m_about; }

 private:
  void OnClose(wxCloseEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnTimer(wxTimerEvent& event);

  CMainWindowLogic& m_logic;
  CLogPane& m_pane;
  CMainWindowLogic::AskFunction m_ask;
  wxTextCtrl* m_paneControl = nullptr;
  wxTimer m_timer;
  wxWeakRef<CCrossbarAboutDlg> m_about;  // a child: destroyed with the frame
};

}  // namespace orun
