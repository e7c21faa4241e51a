/*
 * Starts the program, runs its window loop and takes it down in the reverse order. OnInit makes
 * m_parts before the stop-signal and power-key callbacks that use it, and OnExit drops the watcher
 * before the parts for the same reason. m_started lets EndDesksetProgram run only after a
 * successful StartDesksetProgram.
 */
#include "deskset/wx/CDesksetApp.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#include "client/UpdateInstallerArguments.h"
#include "deskset/DesksetProgram.h"
#include "deskset/PanelModel.h"
#include "deskset/wx/CDesksetParts.h"
#include "deskset/wx/CWxDesksetWindows.h"
#include "platform/CStopSignalWatcher.h"
#include "platform/keygrab/CX11KeyGrabber.h"

namespace orun {
CDesksetApp::CDesksetApp() = default;
CDesksetApp::~CDesksetApp() = default;

bool CDesksetApp::Initialize(int& count, wxChar** values) {
  // The standard error target has to be set before the toolkit starts, as a failed start reports
  // through it.
  wxLog::SetActiveTarget(new wxLogStderr);
  if (!wxApp::Initialize(count, values)) return false;  // the start's end deletes the target
  // Later messages go to the toolkit's own target, made on first use.
  delete wxLog::SetActiveTarget(nullptr);
  return true;
}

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
  m_parts = std::make_unique<CDesksetParts>();
  // The callback just queues the request with CallAfter, because the windows may be touched on the
  // user-interface thread alone.
  m_stopSignals = std::make_unique<CStopSignalWatcher>([this] { CallAfter([this] { m_parts->Windows().RequestStop(); }); });
  if (IsPanelModel()) {
    (void)m_parts->KeyGrabber().GrabPowerKey([this] { CallAfter([this] { m_parts->Windows().RequestShutDown(); }); });
  }
  return true;
}

int CDesksetApp::OnRun() {
  RunDesksetLoop(m_parts->Windows());
  return 0;
}

int CDesksetApp::OnExit() {
  m_stopSignals.reset();
  m_parts.reset();  // logs out and waits for the link's thread
  if (m_started) EndDesksetProgram();
  return wxApp::OnExit();
}

}  // namespace orun
