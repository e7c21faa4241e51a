// Overseer: the administrator's console. Its command line is read by COverseerApp.
#include <wx/app.h>

#include "overseer/wx/COverseerApp.h"

int main(int argc, char** argv) {
  wxApp::SetInstance(new orun::COverseerApp);
  return wxEntry(argc, argv);
}
