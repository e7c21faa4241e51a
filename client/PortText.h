#pragma once
// A data port typed into a settings window: decimal, octal (leading 0) or
// hexadecimal (0x), as C reads an unsigned number. 0 for anything that is no
// port: empty, signed, not wholly a number, 0 or above 65535 (never cut to
// 16 bits, which would turn 70000 into 4464).
#include <cstdint>
#include <string_view>

namespace orun {

// What a settings window says when it refuses a port.
inline constexpr const char* kPortRefusedText = "The Crossbar port must be a number from 1 to 65535!";

std::uint32_t ParsePortText(std::string_view text);

}  // namespace orun
