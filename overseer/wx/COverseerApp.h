#pragma once
// Overseer's application: reads the command line, selects the profile and
// writes what the command line gives, then alternates the login window and
// the main window until the operator quits; a lost link or "Logout" goes
// back to the login window, which logs in again by itself when automatic
// login is on. The connection thread's wake-ups reach the session through
// CallAfter. SIGINT and SIGTERM cancel any modal dialog open, then end the
// running window as "Exit" does, without its question.
//
// Threads: the user-interface thread; the stop-signal watcher posts to it.
#include <wx/app.h>

#include <functional>
#include <memory>

#include "overseer/ConsoleCommandLine.h"

namespace orun {

class CCommandFiles;
class CConsoleSession;
class CConsoleSettings;
class CConsoleStore;
class CConsoleViewLink;
class CStopSignalWatcher;
class CWxModalStop;

class COverseerApp final : public wxApp {
 public:
  COverseerApp();
  ~COverseerApp() override;
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

 private:
  ConsoleCommandLine m_commandLine;
  std::unique_ptr<CConsoleSettings> m_settings;
  std::unique_ptr<CConsoleStore> m_store;
  std::unique_ptr<CConsoleSession> m_session;
  // The command files' scheduler lives for the run, logged in or not.
  std::unique_ptr<CConsoleViewLink> m_commandLink;
  std::unique_ptr<CCommandFiles> m_commandFiles;
  std::function<void()> m_stopWindow;  // ends the running window
  bool m_stopRequested = false;
  std::unique_ptr<CWxModalStop> m_modalStop;
  std::unique_ptr<CStopSignalWatcher> m_stopSignals;
};

}  // namespace orun
