#pragma once
// "Activity Log" and "Debug Log": a modeless, resizable window with a
// read-only text pane fed chunk by chunk, "Close", and on the debug log
// "Filter" (the modal debug filter window). Timers 10001, 10002 and 10005
// drive CLogViewLogic; closing the window tells the server and the main
// window.
//
// Threads: the user-interface thread.
#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "client/wx/CWxWindowPosition.h"
#include "overseer/CLogViewLogic.h"
#include "overseer/wx/CWxPollTimers.h"

class wxStyledTextCtrl;

namespace orun {

class CConsoleSettings;
class CConsoleStore;

class CWxLogViewDialog final : public wxDialog, private ILogView {
 public:
  // closed: called once when the window goes.
  CWxLogViewDialog(wxWindow* parent, LogViewKind kind, IConsoleViewLink& link, CConsoleStore& store,
                   CConsoleSettings& settings, std::function<void()> closed);
  ~CWxLogViewDialog() override;

  wxStyledTextCtrl& Pane() { return *m_pane; }

 private:
  void AddText(std::string_view text, bool atEnd) override;
  void CloseView() override;
  bool ShowsLowerHalf() const;

  LogViewKind m_kind;
  IConsoleViewLink& m_link;
  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  std::function<void()> m_closed;
  wxStyledTextCtrl* m_pane = nullptr;
  CWxWindowPosition m_position;
  CLogViewLogic m_logic;
  CWxPollTimers m_timers;
};

}  // namespace orun
