/*
 * Wires one run's objects together: the constructor makes them from the bottom up, handing
 * references or raw pointers to earlier parts to the later ones, and the destructor releases them
 * from the top down. A new part therefore has to be made after what it is given and released
 * before it. RunUpdateDialog goes to the login session as a callback, and PanelWindowOptions turns
 * the start's settings into options for the panel window. Both paths meet in the windows object,
 * made last.
 */
#include "deskset/wx/CDesksetParts.h"

#include "client/CProfileSettings.h"
#include "client/wx/CWxUpdateDialog.h"
#include "deskset/CDesksetSession.h"
#include "deskset/CHotKeyHook.h"
#include "deskset/CPanelLoginSession.h"
#include "deskset/CPanelSessionAudioKeys.h"
#include "deskset/CPanelSessionSelectors.h"
#include "deskset/CPanelWindowSession.h"
#include "deskset/DesksetProgram.h"
#include "deskset/PanelModel.h"
#include "deskset/wx/CWxConfigurationDialogRunner.h"
#include "deskset/wx/CWxDesksetWindows.h"
#include "deskset/wx/CWxKeyGrabWatch.h"
#include "deskset/wx/CWxOptionsDialogRunner.h"
#include "deskset/wx/CWxPanelDialogs.h"
#include "platform/audio/CPulseAudio.h"
#include "platform/keygrab/CX11KeyGrabber.h"
#include "platform/power/CLogindPower.h"

namespace orun {
namespace {

// An update Crossbar offers at login: the download and the installer's start
// as the operator decides.
UpdateDialogResult RunUpdateDialog(IUpdateDownload& download) {
  CWxUpdateDialog dialog(nullptr, "Deskset Update", "Deskset");
  dialog.SetHandler(&download);
  // Any result but wxID_OK counts as Cancel, so a new button with its own id would cancel too
  // unless it is mapped here.
  return dialog.Run() == wxID_OK ? UpdateDialogResult::Ok : UpdateDialogResult::Cancel;
}

// What the command line and the start fixed for the main panel window.
DesksetDlgOptions PanelWindowOptions() {
  const DesksetProgram& program = TheDesksetProgram();
  DesksetDlgOptions options;
  options.noControls = program.commandLine.noControls;
  options.noCallNotification = program.commandLine.noCallNotification;
  options.groupPtt = program.commandLine.groupPtt;
  options.panelModel = IsPanelModel();
  options.ipcEnable = program.commandLine.ipcEnable;
  options.dataFolder = program.dataFolder;
  // Without a message sender the callback keeps its default. Otherwise the lambda holds a raw
  // pointer, so the program's sender has to outlive the window that uses these options; the result
  // of Send is dropped.
  if (program.ipcMessages) {
    CIpcMessageSender* sender = program.ipcMessages.get();
    options.ipcMessage = [sender](std::uint32_t first, std::uint32_t second) { (void)sender->Send(first, second); };
  }
  return options;
}

}  // namespace

CDesksetParts::CDesksetParts() {
  m_profile = std::make_unique<CProfileSettings>();
  m_audio = std::make_unique<CPulseAudio>("Orun Deskset");
  // Keeps references to the profile and the sound server. The login, window, selector and audio
  // key sessions below are built on its Session(), so it has to exist before them.
  m_session = std::make_unique<CDesksetSession>(*m_profile, *m_audio);
  m_loginSession = std::make_unique<CPanelLoginSession>(m_session->Session(), RunUpdateDialog);
  m_configuration = std::make_unique<CWxConfigurationDialogRunner>(*m_profile, *m_audio,
                                                                   TheDesksetProgram().imposed.fixedServer);
  m_power = std::make_unique<CLogindPower>("Orun Deskset");
  m_windowSession = std::make_unique<CPanelWindowSession>(m_session->Session(), m_session->Tables());
  m_selectorSession = std::make_unique<CPanelSessionSelectors>(m_session->Session());
  m_audioKeySession = std::make_unique<CPanelSessionAudioKeys>(m_session->Session());
  m_panelConfiguration = std::make_unique<CWxConfigurationDialogRunner>(
      *m_profile, *m_audio, TheDesksetProgram().imposed.fixedServer, false);
  m_options = std::make_unique<CWxOptionsDialogRunner>(nullptr, m_session->Tables());
  m_keyGrabber = std::make_unique<CX11KeyGrabber>();
  m_keyGrabWatch = std::make_unique<CWxKeyGrabWatch>(*m_keyGrabber);
  m_hotKeys = std::make_unique<CHotKeyHook>(*m_keyGrabber);
  PanelServiceSources services;
  // One selector session fills three roles: selectors, audio switch and edit mode. These are
  // non-owning pointers, so each part has to stay alive until the windows are gone.
  services.selectorSession = m_selectorSession.get();
  services.audioSwitch = m_selectorSession.get();
  services.tables = &m_session->Tables();
  services.hotKeyHook = m_hotKeys.get();
  services.editSession = m_selectorSession.get();
  services.audioKeySession = m_audioKeySession.get();
  services.configurationDialog = m_panelConfiguration.get();
  services.optionsDialog = m_options.get();
  m_windows = std::make_unique<CWxDesksetWindows>(
      CWxLoginDialog::Parts{*m_loginSession, *m_profile, *m_configuration, *m_power},
      TheDesksetProgram().imposed.fixedCredentials,
      CDesksetDlg::Parts{*m_windowSession, *m_profile, m_audio.get(), services, PanelWindowOptions(), m_power.get(),
                         [this](wxWindow& parent, ISelectorAssignmentPanel& panel) -> std::unique_ptr<IPanelDialogs> {
                           // Runs only when a panel window asks for its dialogs, long after this
                           // constructor may have returned. It reads the members through this, so
                           // the session and profile must still exist then.
                           return std::make_unique<CWxPanelDialogs>(&parent, m_session->Tables(), m_session->Session(),
                                                                    *m_profile, panel);
                         }});
}

CDesksetParts::~CDesksetParts() {
  // The windows and everything that calls into the session first: the
  // session's end logs out and waits for the link's thread.
  m_windows.reset();
  // The hot keys and the watch both refer to the grabber, so they go before it.
  m_hotKeys.reset();
  m_keyGrabWatch.reset();
  m_keyGrabber.reset();
  m_selectorSession.reset();
  m_audioKeySession.reset();
  m_panelConfiguration.reset();
  m_options.reset();
  m_windowSession.reset();
  m_loginSession.reset();
  // The power, configuration, audio and profile members are not reset here. They go after this
  // body, in reverse order of declaration, so the session's end can still use the sound server and
  // the profile.
  m_session.reset();
}

}  // namespace orun
