// Overseer: the administrator's console. Its command line is read by COverseerApp.
#include "client/wx/WxProgramEntry.h"
#include "overseer/wx/COverseerApp.h"

int main(int argc, char** argv) {
  return orun::RunWxProgram(new orun::COverseerApp, argc, argv, "Overseer");
}
