#pragma once
// Deskset's application: the start (command line, folders, profile, model),
// then the loop of login dialog and panel over the program's parts, then the
// end. SIGINT and SIGTERM close the running window as its close box does.
// The keyboard's hot keys are grabbed on the X server through one connection
// the loop watches; on a panel model the power key asks the running window
// to shut down.
//
// Threads: the user-interface thread; the stop-signal watcher posts to it.
#include <wx/app.h>

#include <memory>

namespace orun {

class CDesksetParts;
class CStopSignalWatcher;

class CDesksetApp final : public wxApp {
 public:
  CDesksetApp();
  ~CDesksetApp() override;

  // Without a display the toolkit cannot start, and the message saying so
  // must reach standard error: a message box would need the display.
  bool Initialize(int& count, wxChar** values) override;
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

 private:
  std::unique_ptr<CDesksetParts> m_parts;
  std::unique_ptr<CStopSignalWatcher> m_stopSignals;
  bool m_started = false;
};

}  // namespace orun
