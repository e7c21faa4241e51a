#pragma once
// Deskset's application: the start (command line, folders, profile, model),
// then the loop of login dialog and panel, then the end. SIGINT and SIGTERM
// close the running window as its close box does.
//
// Threads: the user-interface thread; the stop-signal watcher posts to it.
#include <wx/app.h>

#include <memory>

namespace orun {

class CDesksetSession;
class CLogindPower;
class CPanelLoginSession;
class CPanelWindowSession;
class CPulseAudio;
class CProfileSettings;
class CStopSignalWatcher;
class CWxConfigurationDialogRunner;
class CWxDesksetWindows;

class CDesksetApp final : public wxApp {
 public:
  CDesksetApp();
  ~CDesksetApp() override;

  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

 private:
  std::unique_ptr<CProfileSettings> m_profile;
  std::unique_ptr<CPulseAudio> m_audio;
  std::unique_ptr<CDesksetSession> m_session;
  std::unique_ptr<CPanelLoginSession> m_loginSession;
  std::unique_ptr<CPanelWindowSession> m_windowSession;
  std::unique_ptr<CWxConfigurationDialogRunner> m_configuration;
  std::unique_ptr<CLogindPower> m_power;
  std::unique_ptr<CWxDesksetWindows> m_windows;
  std::unique_ptr<CStopSignalWatcher> m_stopSignals;
  bool m_started = false;
};

}  // namespace orun
