#pragma once
// IPowerControl over logind's manager on the system bus (GIO's D-Bus
// client; DBUS_SYSTEM_BUS_ADDRESS chooses another bus). The power key is
// held with a "block" inhibitor of "handle-power-key": logind hands over a
// descriptor and honours the block until it is closed.
#include <string>

#include "platform/power/IPowerControl.h"

namespace orun {

class CLogindPower final : public IPowerControl {
 public:
  // who: the program's name, shown by logind's list of inhibitors.
  explicit CLogindPower(std::string who);
  ~CLogindPower() override;
  CLogindPower(const CLogindPower&) = delete;
  CLogindPower& operator=(const CLogindPower&) = delete;

  bool HoldPowerKey() override;
  void ReleasePowerKey() override;
  bool IsPowerKeyHeld() const override { return m_inhibitorFd >= 0; }
  bool PowerOff() override;

 private:
  std::string m_who;
  int m_inhibitorFd = -1;
};

}  // namespace orun
