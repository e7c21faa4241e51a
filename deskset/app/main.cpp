// Deskset: the operator panel. Its command line is read by CDesksetApp.
#include <wx/app.h>

#include "deskset/wx/CDesksetApp.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  // Before any thread exists (the toolkit starts some), so that every
  // thread inherits the mask and the watcher alone takes the signals.
  orun::BlockStopSignals();
  wxApp::SetInstance(new orun::CDesksetApp);
  return wxEntry(argc, argv);
}
