#pragma once
// The on-screen keyboard as the dialogs that carry one see it: which edit
// its keys type into. The keyboard widget implements it.
//
// Threads: the user-interface thread.
namespace orun {

class IOnScreenKeyboard {
 public:
  virtual ~IOnScreenKeyboard() = default;
  // The dialog's control id of the edit the keys type into from now on; 0
  // for none (keys then type nowhere).
  virtual void SetTarget(int editId) = 0;
};

}  // namespace orun
