/*
 * Starts the toolkit, runs the application's init, main loop and exit, then cleans the toolkit up;
 * a failed start ends early with status 1.
 */
#include "client/wx/WxProgramEntry.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

#include "client/wx/CWxModalReturn.h"
#include "platform/wx/CWxClientAreas.h"

namespace orun {

int RunWxProgram(wxApp* app, int argc, char** argv, std::string_view caption) {
  // Set before wxEntryStart, which then uses this instance and takes it over.
  wxApp::SetInstance(app);
  bool started = false;
  {
    wxLogNull quiet;  // the toolkit would show its complaint in a window
    started = wxEntryStart(argc, argv);
  }
  if (!started) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "%.*s: no display can be opened (DISPLAY is unset or names no X server)\n",
                 static_cast<int>(caption.size()), caption.data());
    return 1;
  }
  int code = -1;
  {
    // The inner block ends both objects' lives before wxEntryCleanup takes the toolkit down.
    CWxClientAreas clientAreas;
    CWxModalReturn modalReturn;
    if (wxTheApp->CallOnInit()) {
      code = wxTheApp->OnRun();
      (void)wxTheApp->OnExit();
    }
  }
  wxEntryCleanup();
  return code;
}

}  // namespace orun
