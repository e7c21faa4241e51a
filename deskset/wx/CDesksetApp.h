#pragma once
// Deskset's application: the start (command line, folders, profile, model),
// then the loop of login dialog and panel, then the end. SIGINT and SIGTERM
// close the running window as its close box does. The keyboard's hot keys
// are grabbed on the X server through one connection the loop watches; the
// one hot-key hook (selector keys) lives as long as the program, and on a
// panel model the power key asks the running window to shut down.
//
// Threads: the user-interface thread; the stop-signal watcher posts to it.
#include <wx/app.h>

#include <memory>

namespace orun {

class CDesksetSession;
class CHotKeyHook;
class CLogindPower;
class CPanelLoginSession;
class CPanelSessionAudioKeys;
class CPanelSessionSelectors;
class CPanelWindowSession;
class CPulseAudio;
class CProfileSettings;
class CStopSignalWatcher;
class CWxConfigurationDialogRunner;
class CWxDesksetWindows;
class CWxOptionsDialogRunner;
class CWxKeyGrabWatch;
class CX11KeyGrabber;

class CDesksetApp final : public wxApp {
 public:
  CDesksetApp();
  ~CDesksetApp() override;

  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

  // The selectors' hot keys, for the panel window to install.
  CHotKeyHook& HotKeys() { return *m_hotKeys; }

 private:
  std::unique_ptr<CProfileSettings> m_profile;
  std::unique_ptr<CPulseAudio> m_audio;
  std::unique_ptr<CDesksetSession> m_session;
  std::unique_ptr<CPanelLoginSession> m_loginSession;
  std::unique_ptr<CPanelWindowSession> m_windowSession;
  std::unique_ptr<CPanelSessionSelectors> m_selectorSession;
  std::unique_ptr<CWxConfigurationDialogRunner> m_configuration;
  std::unique_ptr<CPanelSessionAudioKeys> m_audioKeySession;
  std::unique_ptr<CWxConfigurationDialogRunner> m_panelConfiguration;  // not editable
  std::unique_ptr<CWxOptionsDialogRunner> m_options;
  std::unique_ptr<CLogindPower> m_power;
  std::unique_ptr<CWxDesksetWindows> m_windows;
  std::unique_ptr<CStopSignalWatcher> m_stopSignals;
  std::unique_ptr<CX11KeyGrabber> m_keyGrabber;
  std::unique_ptr<CWxKeyGrabWatch> m_keyGrabWatch;
  std::unique_ptr<CHotKeyHook> m_hotKeys;
  bool m_started = false;
};

}  // namespace orun
