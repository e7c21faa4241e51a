#pragma once
// The keys a selector's hot key may name: Windows virtual-key codes (the
// byte the assignments carry; Deskset maps them to X keys) with the names
// the console shows. The lookup serves both the hot key dialog (walking
// the table) and the selector list (naming a stored code).
#include <cstdint>
#include <span>
#include <string>

namespace orun {

struct HotKeyName {
  std::uint8_t code;
  const char* name;
};

// Every key in table order (code 32 "Space" first).
std::span<const HotKeyName> HotKeyNames();

// Code 0 gives the first key; otherwise the first key whose code is at least
// `code`: that key when walking, only an equal code when exact. nullptr when
// there is none.
const HotKeyName* LookUpHotKey(int code, bool exact);

// Bits of a hot key's modifier byte.
enum HotKeyModifier : std::uint8_t { kHotKeyAlt = 0x01, kHotKeyControl = 0x02, kHotKeyShift = 0x04 };

// An entry's 16-bit hot key (the code in the low byte, modifiers in the
// high byte) as shown: "Alt+", "Ctrl+", "Shift+" and the key's name; a code
// not in the table as "0x%03x" of the whole value; nothing without a code.
std::string HotKeyText(std::uint16_t hotkey);

}  // namespace orun
