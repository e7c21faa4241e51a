#pragma once
// The keyboard hot keys of the selectors: installed by the main window with
// the commands a press and a release post (33008, 33009, the selector in the
// value), cleared and filled by the panel refresh, removed at destruction.
// Until the hook is built it does nothing.
//
// Threads: the user-interface thread only.

namespace orun {

class IHotKeyHook {
 public:
  virtual ~IHotKeyHook() = default;
  virtual void Install(int pressCommand, int releaseCommand) {
    (void)pressCommand;
    (void)releaseCommand;
  }
  virtual void Remove() {}
  virtual void Clear() {}
  // keyCode: the entry's hot-key code; modifiers: bit 0 Alt, 1 Ctrl, 2 Shift.
  virtual void Register(int keyCode, int modifiers, int selector) {
    (void)keyCode;
    (void)modifiers;
    (void)selector;
  }
};

}  // namespace orun
