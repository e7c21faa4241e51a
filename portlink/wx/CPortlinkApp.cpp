/*
 * Starts the Portlink program, runs its main window and takes everything down again. OnInit reads
 * the command line, selects the registry profile and creates the audio and board objects; OnRun
 * builds the devices and windows on top of them and stays in the window's loop; OnExit releases
 * the objects. The members made in OnInit are handed on by reference or plain pointer, so they
 * must outlive all that OnRun creates.
 */
#include "portlink/wx/CPortlinkApp.h"

#include <wx/msgdlg.h>

#include <cstdio>

#include "audio/CAsioHost.h"
#include "client/CClientConfigurationData.h"
#include "client/ClientDebugLog.h"
#include "common/log/DebugLog.h"
#include "common/log/Trace.h"
#include "client/wx/CWxModalStop.h"
#include "platform/CStopSignalWatcher.h"
#include "platform/audio/CJackClient.h"
#include "platform/audio/CPulseAudio.h"
#include "portlink/CPortlinkDevices.h"
#include "portlink/CTelephoneBoard.h"
#include "portlink/PortlinkCommandLine.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/wx/CPortlinkDlg.h"
#include "portlink/wx/CWxDeviceWindows.h"

namespace orun {
namespace {

// Writes to stderr as well, so a start from a terminal leaves the reason there.
void Refuse(const std::string& message) {
  std::fprintf(stderr, "Portlink: %s\n", message.c_str());
  wxMessageBox(wxString::FromUTF8(message), "Orun Portlink", wxOK | wxICON_ERROR);
}

}  // namespace

CPortlinkApp::CPortlinkApp() = default;
CPortlinkApp::~CPortlinkApp() = default;

// Returning false makes wxWidgets end the program without calling OnRun or OnExit.
bool CPortlinkApp::OnInit() {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i].utf8_str());
  const PortlinkCommandLine parsed = ParsePortlinkCommandLine(arguments);
  if (parsed.programPath.empty()) return false;
  if (!parsed.error.empty()) {
    Refuse(parsed.error);
    return false;
  }
  m_commandLine = arguments;
  if (!SetupRegistryProfile(parsed.profile)) {
    Refuse("The registry profile \"" + parsed.profile + "\" cannot be used.");
    return false;
  }
  m_debug = parsed.debug;
  // Programs here do not write beside their binary.
  if (m_debug) (void)OpenClientDebugLog("portlink", "Portlink");
  // Without the board libraries Portlink simply offers no telephone devices.
  (void)CTelephoneBoard::Instance().Initialize();
  m_jack = std::make_unique<CJackClient>();
  m_asio = std::make_unique<CAsioHost>(*m_jack);
  (void)m_asio->CreateDriverList();
  m_tables = std::make_unique<CClientConfigurationData>();
  m_audio = std::make_unique<CPulseAudio>("Orun Portlink");
  // The window exists only during OnRun, so a stop request before or after it does nothing here.
  m_modalStop = std::make_unique<CWxModalStop>([this] {
    if (m_window) m_window->Stop();
  });
  // CallAfter queues the request for the event loop, so it runs there whichever thread the watcher
  // calls from.
  m_stopSignals = std::make_unique<CStopSignalWatcher>([this] { CallAfter([this] { m_modalStop->Request(); }); });
  return true;
}

int CPortlinkApp::OnRun() {
  PortlinkDeviceParts parts{.tables = *m_tables, .audio = *m_audio, .asio = m_asio.get(), .commandLine = m_commandLine};
  CPortlinkDevices devices(parts);
  m_window = new CPortlinkDlg(devices, [this] { m_asio->ProcessResetRequest(); });
  CWxDeviceWindows windows(m_window, DeviceConfigurationSources{*m_audio, m_asio.get(), [] {
                             return CTelephoneBoard::Instance().ChannelNames();
                           }});
  devices.SetNotifications(m_window);  // the sessions post their commands to it
  devices.SetWindows(&windows, &windows);
  m_window->Begin();
  m_window->Run();
  // The member is cleared before the delete, so a stop request cannot reach a window that is being
  // destroyed. The devices are still alive at this point.
  CPortlinkDlg* window = m_window;
  m_window = nullptr;
  delete window;  // logs every device out and saves the position
  return 0;
}

// The signal watcher goes first because its callback uses the modal stop. The ASIO host goes
// before the JACK client it was built on.
int CPortlinkApp::OnExit() {
  m_stopSignals.reset();
  m_modalStop.reset();
  m_audio.reset();
  m_tables.reset();
  m_asio.reset();
  m_jack.reset();
  if (m_debug) CloseDebugLog();
  return wxApp::OnExit();
}

}  // namespace orun
