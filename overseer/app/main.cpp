// Overseer: the administrator's console. Its command line is read by COverseerApp.
#include "client/wx/WxProgramEntry.h"
#include "overseer/wx/COverseerApp.h"
#include "platform/StopSignals.h"

int main(int argc, char** argv) {
  // Before any thread exists, so that the watcher alone takes the signals.
  orun::BlockStopSignals();
  return orun::RunWxProgram(new orun::COverseerApp, argc, argv, "Overseer");
}
