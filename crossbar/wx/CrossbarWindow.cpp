/*
 * Starts wxWidgets by hand, builds the pane, the logic and the frame, and runs the message loop
 * until the window is gone. The logic and the pane are locals the frame refers to, so they must
 * outlast the loop. False means that the toolkit did not start and lets main go on headless.
 */
#include "crossbar/wx/CrossbarWindow.h"

#include <wx/app.h>
#include <wx/init.h>

#include <memory>

#include "common/log/Trace.h"
#include "crossbar/CCrossbarServer.h"
#include "crossbar/CLogPane.h"
#include "crossbar/CMainWindowLogic.h"
#include "crossbar/wx/CCrossbarFrame.h"
#include "platform/wx/CWxClientAreas.h"

namespace orun {

bool RunCrossbarWindow(CCrossbarServer& server, const std::string& programFolder, int argc, char** argv,
                       int& exitCode) {
  wxApp::SetInstance(new wxApp);  // wxEntryStart takes ownership
  if (!wxEntryStart(argc, argv)) return false;
  auto clientAreas = std::make_unique<CWxClientAreas>();
  CLogPane pane;
  CMainWindowLogic logic(pane, [&] { return server.Start(programFolder); }, [&] { server.Stop(); });
  auto* frame = new CCrossbarFrame(logic, pane);
  frame->Show();
  // True is returned here too: the toolkit did work, so main must not try again headless.
  if (!logic.OnCreated()) {
    TracePrint("Unable to start the application thread.");
    frame->Destroy();
    clientAreas.reset();
    wxEntryCleanup();
    exitCode = 0;
    return true;
  }
  wxTheApp->OnRun();  // until the last window is gone
  exitCode = 0;
  // Released by hand, because the end of the scope would come only after wxEntryCleanup.
  clientAreas.reset();
  wxEntryCleanup();
  return true;
}

}  // namespace orun
