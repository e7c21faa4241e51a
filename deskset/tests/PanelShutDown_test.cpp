/*
 * Checks, on a recording power control, that a panel holds its power key and frees it before
 * powering off, while a desktop leaves the key alone.
 */
#include "deskset/PanelShutDown.h"

#include <gtest/gtest.h>

#include "deskset/PanelModel.h"
#include "tests/support/FakePowerControl.h"

namespace orun {
namespace {

using Calls = std::vector<std::string>;

TEST(PanelShutDown, APanelHoldsItsPowerKeyAndGivesItBackBeforePoweringOff) {
  SetPanelModel(20);
  test::CFakePowerControl power;
  HoldPanelPowerKey(power);
  EXPECT_TRUE(ShutDownPanel(power));
  // The model outlives the test, so it is set back here; ADesktopHoldsNothing sets no model and
  // relies on the desktop type being in force.
  SetPanelModel(kDesktopClientType);
  EXPECT_EQ(power.calls, (Calls{"hold", "release", "power-off"}));
}

TEST(PanelShutDown, ADesktopHoldsNothing) {
  test::CFakePowerControl power;
  HoldPanelPowerKey(power);
  EXPECT_TRUE(power.calls.empty());
}

TEST(PanelShutDown, ARefusedPowerOffLeavesThePanelAsItWas) {
  SetPanelModel(13);
  test::CFakePowerControl power;
  power.powerOffSucceeds = false;
  HoldPanelPowerKey(power);
  EXPECT_FALSE(ShutDownPanel(power));
  SetPanelModel(kDesktopClientType);
  EXPECT_EQ(power.calls, (Calls{"hold", "release", "power-off", "hold"}));
  EXPECT_TRUE(power.IsPowerKeyHeld());
}

}  // namespace
}  // namespace orun
