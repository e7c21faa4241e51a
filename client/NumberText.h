#pragma once
// Numbers typed into a settings window, read whole: a value that does not
// fit is refused, never cut to its low bits.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orun {

// Decimal, "0x" hexadecimal or leading-"0" octal, 0-65535; nullopt for
// anything else ("08080", "70000", "-1", " 80", "").
std::optional<std::uint16_t> ParseCNumber16(std::string_view text);
// Decimal digits only, 0-65535.
std::optional<std::uint16_t> ParseDecimal16(std::string_view text);

}  // namespace orun
