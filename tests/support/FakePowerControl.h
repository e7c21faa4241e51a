#pragma once
// A power control that records what was asked of it, in order, for tests of
// the parts that shut the panel down or hold its power key.
#include <string>
#include <vector>

#include "platform/power/IPowerControl.h"

namespace orun::test {

class CFakePowerControl final : public IPowerControl {
 public:
  bool HoldPowerKey() override {
    calls.push_back("hold");
    m_held = holdSucceeds;
    return holdSucceeds;
  }
  void ReleasePowerKey() override {
    if (!m_held) return;
    calls.push_back("release");
    m_held = false;
  }
  bool IsPowerKeyHeld() const override { return m_held; }
  bool PowerOff() override {
    calls.push_back(m_held ? "power-off while holding the key" : "power-off");
    return powerOffSucceeds;
  }

  bool holdSucceeds = true;
  bool powerOffSucceeds = true;
  std::vector<std::string> calls;

 private:
  bool m_held = false;
};

}  // namespace orun::test
