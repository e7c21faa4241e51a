// Deskset: the operator panel. Its command line is read by CDesksetApp.
#include "client/wx/WxProgramEntry.h"
#include "deskset/wx/CDesksetApp.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  // Before any thread exists (the toolkit starts some), so that every
  // thread inherits the mask and the watcher alone takes the signals.
  orun::BlockStopSignals();
  return orun::RunWxProgram(new orun::CDesksetApp, argc, argv, "Deskset");
}
