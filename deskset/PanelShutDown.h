#pragma once
// Powering the panel computer off once the operator has agreed, and keeping
// its power key for the panel's own question while the program runs.
#include "platform/power/IPowerControl.h"

namespace orun {

// On a panel model, holds the power key (the hot keys turn a press into the
// shut-down question); nothing on a desktop.
void HoldPanelPowerKey(IPowerControl& power);

// Gives the power key back and asks for power-off. The protected system
// volume of the panels' original platform needs no commit here: Linux
// panels run without a write filter. A refusal is traced and the program
// goes on as it was (its power key held again); returns whether the power-off was accepted.
bool ShutDownPanel(IPowerControl& power);

}  // namespace orun
