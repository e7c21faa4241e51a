#pragma once
// Powering the machine off, and holding the power key so that pressing it
// asks the program's own question instead of powering off. CLogindPower is
// the real one; tests of other parts use test::CFakePowerControl.
//
// Threads: user-interface thread only.
namespace orun {

class IPowerControl {
 public:
  virtual ~IPowerControl() = default;
  // Takes a block on the power key's own handling for as long as the
  // program holds it; false (traced) when it cannot.
  virtual bool HoldPowerKey() = 0;
  // Gives the power key back; nothing when it is not held.
  virtual void ReleasePowerKey() = 0;
  virtual bool IsPowerKeyHeld() const = 0;
  // Asks for the machine to power off now, without asking the user again;
  // false (traced) when refused or when no login manager answers.
  virtual bool PowerOff() = 0;
};

}  // namespace orun
