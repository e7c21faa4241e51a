#pragma once
// Keyboard hot keys of the selectors: a table of 256 virtual keys x 8
// modifier combinations (Alt x 4 + Ctrl x 2 + Shift), each enabled one
// naming a selector. A hot key's first stroke posts the press command with
// the selector to the window, auto-repeats post nothing more, and the
// release posts the release command for the combination that was pressed,
// even when a modifier was let go first. Strokes of keys or combinations
// not in the table are left to the focused program (the grab source only
// grabs what is registered).
//
// One process-wide object: the main panel window installs it with 33008 and
// 33009, every refresh of the main window clears it and the refresh of
// either window registers the hot keys of the selectors it shows.
//
// Threads: the user-interface thread only (the grab source calls it there).
#include <array>
#include <cstdint>

#include "platform/keygrab/IKeyGrabber.h"

namespace orun {

class ISkinKeyWindow;

class CHotKeyHook final : public IKeyGrabListener {
 public:
  static constexpr int kKeys = 256;
  static constexpr int kCombinations = 8;

  explicit CHotKeyHook(IKeyGrabber& source);
  ~CHotKeyHook() override;
  CHotKeyHook(const CHotKeyHook&) = delete;
  CHotKeyHook& operator=(const CHotKeyHook&) = delete;

  // Remembers the window and its commands and starts listening; true.
  bool Install(ISkinKeyWindow& window, std::uint32_t pressCommand, std::uint32_t releaseCommand);
  // Stops listening and gives every key back; true when it was installed.
  bool Remove();
  // Every key not in use, every combination disabled (selector -1); count 0.
  void Clear();
  // Enables the combination of the key for the selector; a code above 255
  // is ignored.
  void Register(int virtualKey, bool alt, bool ctrl, bool shift, int selector);

  bool OnGrabbedKey(int virtualKey, bool down, HotKeyModifiers modifiers) override;

  bool IsInstalled() const { return m_window != nullptr; }
  int RegisteredCount() const { return m_count; }
  bool IsKeyInUse(int virtualKey) const;
  // The selector of a key's combination, -1 when disabled.
  int SelectorOf(int virtualKey, HotKeyModifiers modifiers) const;
  static int Combination(HotKeyModifiers modifiers) {
    return (modifiers.alt ? 4 : 0) + (modifiers.ctrl ? 2 : 0) + (modifiers.shift ? 1 : 0);
  }

 private:
  struct Record {
    bool inUse = false;
    std::array<bool, kCombinations> enabled{};
    std::array<int, kCombinations> selector{-1, -1, -1, -1, -1, -1, -1, -1};
    bool down = false;
    int pressedCombination = 0;
  };

  IKeyGrabber& m_source;
  ISkinKeyWindow* m_window = nullptr;
  std::uint32_t m_pressCommand = 0;
  std::uint32_t m_releaseCommand = 0;
  int m_count = 0;
  std::array<Record, kKeys> m_table{};
};

}  // namespace orun
