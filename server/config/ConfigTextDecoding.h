#pragma once
// The bytes of SystemConfiguration.txt as UTF-16 text. The writer always
// writes UTF-16LE with the byte-order mark FF FE; an administrator editing
// the file on Linux may save it as UTF-8 (with or without its byte-order
// mark, plain ASCII included), and that is read as well.
//
// Anything else is refused with a reason instead of being guessed at: a
// file read wrongly would be rewritten from what was understood of it.
#include <string>
#include <string_view>

namespace orun {

// Fills text (byte-order mark removed) and returns true; false with a reason
// in error for UTF-16 big-endian, UTF-16LE with an odd number of bytes, an
// 8-bit file holding NUL bytes (UTF-16 without its mark) and bytes that are
// not UTF-8 (the offset of the first one is given).
bool DecodeConfigurationText(std::string_view bytes, std::u16string& text, std::string& error);

}  // namespace orun
