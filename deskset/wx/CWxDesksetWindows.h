#pragma once
// Deskset's two windows for its loop: a new login dialog each time (the
// touch layout when the profile's MaximizeWindow and TouchScreen are both
// set), then the panel. Each window lives on the stack of its run, so
// nothing it left queued outlives it and reaches the next. A stop request
// (SIGINT, SIGTERM) cancels the modal dialogs open above the running window,
// then closes that window as its close box does, or keeps the next one from
// opening.
//
// Threads: the user-interface thread only.
#include "client/wx/CWxModalStop.h"
#include "deskset/DesksetLoop.h"
#include "deskset/wx/CDesksetDlg.h"
#include "deskset/wx/CWxLoginDialog.h"

class wxTopLevelWindow;

namespace orun {

class CWxDesksetWindows final : public IDesksetWindows {
 public:
  // panel: what each panel window is made with (its session logs out when the panel ends).
  CWxDesksetWindows(const CWxLoginDialog::Parts& parts, bool fixedCredentials, const CDesksetDlg::Parts& panel)
      : m_parts(parts), m_fixedCredentials(fixedCredentials), m_panel(panel) {}

  LoginDialogResult RunLoginDialog(bool firstStart) override;
  PanelResult RunPanel() override;
  void RequestStop();
  // The panel's power key: the running window (login dialog or panel) asks
  // whether to shut down (command 33013).
  void RequestShutDown();

 private:
  void AfterWindow();

  CWxLoginDialog::Parts m_parts;
  bool m_fixedCredentials;
  CDesksetDlg::Parts m_panel;
  wxTopLevelWindow* m_active = nullptr;
  CWxLoginDialog* m_login = nullptr;  // while it runs
  CDesksetDlg* m_panelWindow = nullptr;  // while it runs
  bool m_stopRequested = false;
  CWxModalStop m_modalStop{[this] {
    if (m_active) m_active->Close();
  }};
};

}  // namespace orun
