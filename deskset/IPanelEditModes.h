#pragma once
// The panel's edit modes and selector commands: party-line editing,
// selector assignment and relocation, selector volumes, the dial pad,
// reveal, release remote talk, disable login, disconnect and the
// geo-mapping key. The window hands them the
// commands it does not handle itself, a click on no key, and its timers
// 10005 (party-line blink) and 10007 (edit time-out), which they start and
// stop through the window. Until they are built they do nothing.
//
// Threads: the user-interface thread only.
#include <cstdint>

namespace orun {

class IPanelEditModes {
 public:
  virtual ~IPanelEditModes() = default;
  // 0 normal; 1, 2 party-line editing; 3, 4 selector assignment; 5, 6 relocation.
  virtual int Mode() const { return 0; }
  // True when the command was theirs.
  virtual bool OnCommand(int id, std::uint32_t value) {
    (void)id;
    (void)value;
    return false;
  }
  // A change of the selector volume of key k (25 and above) by step (+1, -1).
  virtual void StepSelectorVolume(int k, int step) {
    (void)k;
    (void)step;
  }
  // A click on no key in modes 4 and 6.
  virtual void OnEmptyClick(int x, int y) {
    (void)x;
    (void)y;
  }
  virtual void OnPartyLineBlink() {}
  virtual void OnEditTimeout() {}
  // New selector assignments arrived during party-line editing (modes 1, 2):
  // editing ends without sending (the caller shows the key's idle face).
  virtual void LeavePartyLineEditing() {}
  // The configuration changed in modes 3-6: selector assignment (3, 4) or
  // relocation (5, 6) starts again on the refreshed keys.
  virtual void ReenterEditMode() {}
};

}  // namespace orun
