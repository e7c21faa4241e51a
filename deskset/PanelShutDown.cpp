#include "deskset/PanelShutDown.h"

#include "common/log/Trace.h"
#include "deskset/PanelModel.h"

namespace orun {

void HoldPanelPowerKey(IPowerControl& power) {
  if (IsPanelModel()) power.HoldPowerKey();
}

bool ShutDownPanel(IPowerControl& power) {
  // Held, the key would block the power-off we ask for.
  const bool held = power.IsPowerKeyHeld();
  power.ReleasePowerKey();
  if (power.PowerOff()) return true;
  TracePrint("ShutDownPanel: the power-off was refused; the panel keeps running\n");
  if (held) power.HoldPowerKey();  // as it was, key and all
  return false;
}

}  // namespace orun
