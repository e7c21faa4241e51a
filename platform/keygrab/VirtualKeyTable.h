#pragma once
// The virtual-key codes a selector's hot key is stored with (one byte, as
// the assignments carry them) and the X keysyms of the same keys.
#include <cstdint>

namespace orun {

// The keysym of a virtual-key code; 0 when the code names no key we can grab
// (mouse buttons, modifiers on their own, unassigned codes).
std::uint32_t VirtualKeyToKeysym(int virtualKey);

}  // namespace orun
