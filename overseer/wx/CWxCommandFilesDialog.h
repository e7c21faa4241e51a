#pragma once
// "Command Files": a modeless, resizable list of the scheduler's files with
// their descriptions, due times and states, filled again when the list has
// changed (timer 10006, every second).
//
// Threads: the user-interface thread.
#include <functional>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "client/wx/CWxWindowPosition.h"

class wxListCtrl;

namespace orun {

class CCommandFiles;
class CConsoleSettings;

class CWxCommandFilesDialog final : public wxDialog {
 public:
  static constexpr int kFillTimer = 10006, kFillTimerMs = 1000;
  CWxCommandFilesDialog(wxWindow* parent, CCommandFiles& files, CConsoleSettings& settings,
                        std::function<void()> closed);
  ~CWxCommandFilesDialog() override;

  wxListCtrl& List() { return *m_list; }
  void FillList();

 private:
  CCommandFiles& m_files;
  CConsoleSettings& m_settings;
  std::function<void()> m_closed;
  wxListCtrl* m_list = nullptr;
  CWxWindowPosition m_position;
  wxTimer m_fillTimer;
};

}  // namespace orun
