#pragma once
// Bringing a panel window to the operator's attention when a call or a
// selector status asks for it: whether it is minimised (the caller then
// restores it with 32774) and raising it. Raising asks for the user's
// attention and, for a window that is not always on top, switches
// keep-above on and at once off; a window manager that refuses is no error.
// CDesksetDlgLogic implements it; tests record.
//
// Threads: the user-interface thread only.

namespace orun {

class IWindowAttention {
 public:
  virtual ~IWindowAttention() = default;
  virtual bool IsWindowMinimized() const = 0;
  virtual void BringForward() = 0;
};

}  // namespace orun
