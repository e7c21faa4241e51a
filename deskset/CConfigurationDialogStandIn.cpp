/*
 * Counts each request for the configuration dialog, traces that there is none and returns false.
 */
#include "deskset/CConfigurationDialogStandIn.h"

#include "common/log/Trace.h"

namespace orun {

bool CConfigurationDialogStandIn::RunConfigurationDialog() {
  ++m_runs;
  TracePrint("Deskset: the configuration dialog is not available; settings unchanged");
  return false;
}

}  // namespace orun
