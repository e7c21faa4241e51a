/*
 * Forwards the panel's hot-key calls to the shared hook, adding the window on install and
 * unpacking the modifier bits into three flags; the hook's results are dropped.
 */
#include "deskset/CPanelHotKeys.h"

#include "deskset/CHotKeyHook.h"

namespace orun {

void CPanelHotKeys::Install(int pressCommand, int releaseCommand) {
  (void)m_hook.Install(m_window, static_cast<std::uint32_t>(pressCommand), static_cast<std::uint32_t>(releaseCommand));
}

void CPanelHotKeys::Remove() { (void)m_hook.Remove(); }

void CPanelHotKeys::Clear() { m_hook.Clear(); }

void CPanelHotKeys::Register(int keyCode, int modifiers, int selector) {
  m_hook.Register(keyCode, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, selector);
}

}  // namespace orun
