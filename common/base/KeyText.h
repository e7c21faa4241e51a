#pragma once
// The text form of a key kept as a setting: two hexadecimal digits a byte,
// first byte first, nothing else ("5e7d21f0..."; either case). Keys are
// secrets, so a reason for refusing one never quotes the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

// Fills key[0..keyBytes) from text; false with a one-line reason in error
// (key then unspecified) unless text is exactly 2 x keyBytes hexadecimal digits.
[[nodiscard]] bool ParseKeyText(std::string_view text, std::uint8_t* key, std::size_t keyBytes, std::string& error);

}  // namespace orun
