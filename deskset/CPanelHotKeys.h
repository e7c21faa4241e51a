#pragma once
// The main panel window's side of the process-wide hot-key hook: installs it
// with the window to post 33008 and 33009 to, and passes the refresh's
// clearing and registering on (modifier bits: 0 Alt, 1 Ctrl, 2 Shift).
//
// Threads: the user-interface thread only.
#include "deskset/IHotKeyHook.h"

namespace orun {

class CHotKeyHook;
class ISkinKeyWindow;

class CPanelHotKeys final : public IHotKeyHook {
 public:
  // Both outlive this object.
  CPanelHotKeys(CHotKeyHook& hook, ISkinKeyWindow& window) : m_hook(hook), m_window(window) {}

  void Install(int pressCommand, int releaseCommand) override;
  void Remove() override;
  void Clear() override;
  void Register(int keyCode, int modifiers, int selector) override;

 private:
  CHotKeyHook& m_hook;
  ISkinKeyWindow& m_window;
};

}  // namespace orun
