#include "crossbar/wx/CrossbarWindow.h"

#include <wx/app.h>
#include <wx/init.h>

#include "common/log/Trace.h"
#include "crossbar/CCrossbarServer.h"
#include "crossbar/CLogPane.h"
#include "crossbar/CMainWindowLogic.h"
#include "crossbar/wx/CCrossbarFrame.h"

namespace orun {

bool RunCrossbarWindow(CCrossbarServer& server, const std::string& programFolder, int argc, char** argv,
                       int& exitCode) {
  wxApp::SetInstance(new wxApp);  // wxEntryStart takes ownership
  if (!wxEntryStart(argc, argv)) return false;
  CLogPane pane;
  CMainWindowLogic logic(pane, [&] { return server.Start(programFolder); }, [&] { server.Stop(); });
  auto* frame = new CCrossbarFrame(logic, pane);
  frame->Show();
  if (!logic.OnCreated()) {
    TracePrint("Unable to start the application thread.");
    frame->Destroy();
    wxEntryCleanup();
    exitCode = 0;
    return true;
  }
  wxTheApp->OnRun();  // until the last window is gone
  exitCode = 0;
  wxEntryCleanup();
  return true;
}

}  // namespace orun
