// Portlink: audio devices as stations of Crossbar. Its command line is read by CPortlinkApp.
#include "client/wx/WxProgramEntry.h"
#include "platform/StopSignals.h"
#include "portlink/wx/CPortlinkApp.h"

int main(int argc, char** argv) {
  // Before any thread exists, so that the watcher alone takes the signals.
  orun::BlockStopSignals();
  return orun::RunWxProgram(new orun::CPortlinkApp, argc, argv, "Portlink");
}
