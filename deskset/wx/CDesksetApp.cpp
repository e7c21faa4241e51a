#include "deskset/wx/CDesksetApp.h"

#include <wx/image.h>

#include <cstdio>
#include <cstdlib>

#include "client/CProfileSettings.h"
#include "client/UpdateInstallerArguments.h"
#include "deskset/CHotKeyHook.h"
#include "deskset/CPanelSessionStandIn.h"
#include "deskset/PanelModel.h"
#include "deskset/DesksetProgram.h"
#include "deskset/wx/CWxConfigurationDialogRunner.h"
#include "deskset/wx/CWxDesksetWindows.h"
#include "deskset/wx/CWxKeyGrabWatch.h"
#include "platform/keygrab/CX11KeyGrabber.h"
#include "platform/CStopSignalWatcher.h"
#include "platform/audio/CPulseAudio.h"
#include "platform/power/CLogindPower.h"

namespace orun {
namespace {

// The password a software update's relaunch hands over; taken out of the
// environment at once, so no program started later inherits it.
std::optional<std::string> TakeEnvironmentPassword() {
  const std::string name(kLoginPasswordVariable);
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  std::string password = value;
  unsetenv(name.c_str());
  return password;
}

}  // namespace

CDesksetApp::CDesksetApp() = default;
CDesksetApp::~CDesksetApp() = default;

bool CDesksetApp::OnInit() {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i].utf8_str());
  const std::optional<std::string> environmentPassword = TakeEnvironmentPassword();
  std::string error;
  if (!StartDesksetProgram(arguments, environmentPassword, error)) {
    std::fprintf(stderr, "Deskset: %s\n", error.c_str());
    return false;
  }
  m_started = true;
  wxImage::AddHandler(new wxPNGHandler);
  m_profile = std::make_unique<CProfileSettings>();
  m_session = std::make_unique<CPanelSessionStandIn>();
  m_audio = std::make_unique<CPulseAudio>("Orun Deskset");
  m_configuration = std::make_unique<CWxConfigurationDialogRunner>(*m_profile, *m_audio,
                                                                   TheDesksetProgram().imposed.fixedServer);
  m_power = std::make_unique<CLogindPower>("Orun Deskset");
  m_windows = std::make_unique<CWxDesksetWindows>(
      CWxLoginDialog::Parts{*m_session, *m_profile, *m_configuration, *m_power},
      TheDesksetProgram().imposed.fixedCredentials, [this] { m_session->Logout(); });
  m_stopSignals = std::make_unique<CStopSignalWatcher>([this] { CallAfter([this] { m_windows->RequestStop(); }); });
  m_keyGrabber = std::make_unique<CX11KeyGrabber>();
  m_keyGrabWatch = std::make_unique<CWxKeyGrabWatch>(*m_keyGrabber);
  m_hotKeys = std::make_unique<CHotKeyHook>(*m_keyGrabber);
  if (IsPanelModel()) {
    (void)m_keyGrabber->GrabPowerKey([this] { CallAfter([this] { m_windows->RequestShutDown(); }); });
  }
  return true;
}

int CDesksetApp::OnRun() {
  RunDesksetLoop(*m_windows);
  return 0;
}

int CDesksetApp::OnExit() {
  m_stopSignals.reset();
  m_hotKeys.reset();
  m_keyGrabWatch.reset();
  m_keyGrabber.reset();
  m_windows.reset();
  if (m_started) EndDesksetProgram();
  return wxApp::OnExit();
}

}  // namespace orun
