// Portlink: audio devices as stations of Crossbar. Its command line is read by CPortlinkApp.
#include <wx/app.h>

#include "platform/StopSignals.h"
#include "portlink/wx/CPortlinkApp.h"

int main(int argc, char** argv) {
  // Before any thread exists, so that the watcher alone takes the signals.
  orun::BlockStopSignals();
  wxApp::SetInstance(new orun::CPortlinkApp);
  return wxEntry(argc, argv);
}
