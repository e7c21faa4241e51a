/*
 * Maps grabbed key strokes to selector commands posted to one window. Install and Remove attach
 * and detach the listener, Register fills the table and grabs keys, and OnGrabbedKey looks strokes
 * up in it. A stroke is handled only while a window is installed and the table holds the key.
 */
#include "deskset/CHotKeyHook.h"

#include "deskset/ISkinKeyWindow.h"

namespace orun {

CHotKeyHook::CHotKeyHook(IKeyGrabber& source) : m_source(source) {}

CHotKeyHook::~CHotKeyHook() { (void)Remove(); }

bool CHotKeyHook::Install(ISkinKeyWindow& window, std::uint32_t pressCommand, std::uint32_t releaseCommand) {
  m_window = &window;
  m_pressCommand = pressCommand;
  m_releaseCommand = releaseCommand;
  m_source.SetListener(this);
  return true;
}

bool CHotKeyHook::Remove() {
  // Makes a second call harmless, such as the destructor's after an explicit Remove.
  if (m_window == nullptr) return false;
  m_source.SetListener(nullptr);
  m_source.UngrabAll();
  m_window = nullptr;
  return true;
}

void CHotKeyHook::Clear() {
  m_table.fill(Record{});
  m_count = 0;
  m_source.UngrabAll();
}

// Registering a combination again replaces its selector but still raises the count, which
// OnGrabbedKey only compares with zero.
void CHotKeyHook::Register(int virtualKey, bool alt, bool ctrl, bool shift, int selector) {
  if (virtualKey < 0 || virtualKey >= kKeys) return;
  const HotKeyModifiers modifiers{alt, ctrl, shift};
  Record& record = m_table[static_cast<std::size_t>(virtualKey)];
  // Alt+Shift gives 4 + 1 = 5, so the selector goes into slot 5 and the key's other slots stay as
  // they were.
  const auto combination = static_cast<std::size_t>(Combination(modifiers));
  record.enabled[combination] = true;
  record.selector[combination] = selector;
  record.inUse = true;
  ++m_count;
  (void)m_source.Grab(virtualKey, modifiers);
}

bool CHotKeyHook::IsKeyInUse(int virtualKey) const {
  return virtualKey >= 0 && virtualKey < kKeys && m_table[static_cast<std::size_t>(virtualKey)].inUse;
}

int CHotKeyHook::SelectorOf(int virtualKey, HotKeyModifiers modifiers) const {
  if (!IsKeyInUse(virtualKey)) return -1;
  const Record& record = m_table[static_cast<std::size_t>(virtualKey)];
  const auto combination = static_cast<std::size_t>(Combination(modifiers));
  return record.enabled[combination] ? record.selector[combination] : -1;
}

bool CHotKeyHook::OnGrabbedKey(int virtualKey, bool down, HotKeyModifiers modifiers) {
  if (m_count == 0 || m_window == nullptr || !IsKeyInUse(virtualKey)) return false;
  Record& record = m_table[static_cast<std::size_t>(virtualKey)];
  if (down) {
    const int combination = Combination(modifiers);
    if (!record.enabled[static_cast<std::size_t>(combination)]) return false;
    if (!record.down) {
      m_window->PostCommand(m_pressCommand, static_cast<std::uint32_t>(record.selector[static_cast<std::size_t>(combination)]));
      record.down = true;
      // Kept for the release: if Ctrl+Shift (slot 3) was pressed and Shift is let go first, the
      // release still posts slot 3's selector, not slot 2's.
      record.pressedCombination = combination;
    }
    return true;  // auto-repeats are swallowed without a further press
  }
  // A release whose press was not taken here is not consumed either.
  if (!record.down) return false;
  m_window->PostCommand(m_releaseCommand,
                        static_cast<std::uint32_t>(record.selector[static_cast<std::size_t>(record.pressedCombination)]));
  record.down = false;
  return true;
}

}  // namespace orun
