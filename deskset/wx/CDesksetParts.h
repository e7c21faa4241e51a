#pragma once
// Deskset's parts for a whole run, made once the start (StartDesksetProgram)
// has read the command line and chosen the profile: the profile, the sound
// server, the panel session and its views for the windows, the dialogs'
// runners, the keyboard's grabber and its hot keys, and the loop's windows
// (login dialog and panel). The windows end first, the session after
// everything that uses it (it logs out and waits for the link's thread).
//
// Threads: the user-interface thread.
#include <memory>

namespace orun {

class CDesksetSession;
class CHotKeyHook;
class CLogindPower;
class CPanelLoginSession;
class CPanelSessionAudioKeys;
class CPanelSessionSelectors;
class CPanelWindowSession;
class CProfileSettings;
class CPulseAudio;
class CWxConfigurationDialogRunner;
class CWxDesksetWindows;
class CWxKeyGrabWatch;
class CWxOptionsDialogRunner;
class CX11KeyGrabber;

class CDesksetParts {
 public:
  CDesksetParts();
  ~CDesksetParts();
  CDesksetParts(const CDesksetParts&) = delete;
  CDesksetParts& operator=(const CDesksetParts&) = delete;

  CWxDesksetWindows& Windows() { return *m_windows; }
  CX11KeyGrabber& KeyGrabber() { return *m_keyGrabber; }

 private:
  std::unique_ptr<CProfileSettings> m_profile;
  std::unique_ptr<CPulseAudio> m_audio;
  std::unique_ptr<CDesksetSession> m_session;
  std::unique_ptr<CPanelLoginSession> m_loginSession;
  std::unique_ptr<CWxConfigurationDialogRunner> m_configuration;
  std::unique_ptr<CLogindPower> m_power;
  std::unique_ptr<CPanelWindowSession> m_windowSession;
  std::unique_ptr<CPanelSessionSelectors> m_selectorSession;
  std::unique_ptr<CPanelSessionAudioKeys> m_audioKeySession;
  std::unique_ptr<CWxConfigurationDialogRunner> m_panelConfiguration;  // not editable
  std::unique_ptr<CWxOptionsDialogRunner> m_options;
  std::unique_ptr<CX11KeyGrabber> m_keyGrabber;
  std::unique_ptr<CWxKeyGrabWatch> m_keyGrabWatch;
  std::unique_ptr<CHotKeyHook> m_hotKeys;
  std::unique_ptr<CWxDesksetWindows> m_windows;
};

}  // namespace orun
