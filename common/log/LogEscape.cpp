/*
 * Turns untrusted UTF-8 into text that stays on one log line and shows in its true order.
 * EscapeForLog walks the input one code point at a time: DecodeOne validates and measures it, then
 * it is doubled, escaped or copied unchanged.
 */
#include "common/log/LogEscape.h"

#include <cstdint>
#include <cstdio>

namespace orun {
namespace {

bool IsBidiControl(std::uint32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsControl(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Length of the valid UTF-8 sequence at text[pos] and its code point; 0 when invalid.
std::size_t DecodeOne(std::string_view text, std::size_t pos, std::uint32_t& code) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  std::size_t extra;
  std::uint32_t minimum;
  if ((b0 & 0xE0) == 0xC0) extra = 1, code = b0 & 0x1F, minimum = 0x80;
  else if ((b0 & 0xF0) == 0xE0) extra = 2, code = b0 & 0x0F, minimum = 0x800;
  else if ((b0 & 0xF8) == 0xF0) extra = 3, code = b0 & 0x07, minimum = 0x10000;
  else return 0;
  // pos + extra is the index of the last byte the sequence needs, so a sequence cut off by the end
  // of the text is invalid.
  if (pos + extra >= text.size()) return 0;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    code = (code << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, such as C0 AF for a plain slash (0x2F is below 0x80), and surrogates.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

std::string EscapeForLog(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char escape[16];
  for (std::size_t pos = 0; pos < utf8.size();) {
    std::uint32_t code = 0;
    const std::size_t length = DecodeOne(utf8, pos, code);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(utf8[pos]));
      out += escape;
      // Just one byte is skipped, so whatever follows a bad byte is still decoded: E2 28 becomes
      // \xE2 and then "(".
      ++pos;
      continue;
    }
    if (code == '\\') {
      out += "\\\\";
    } else if (IsControl(code) || IsBidiControl(code)) {
      if (code < 0x100) std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(code));
      else std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(code));
      out += escape;
    } else {
      out.append(utf8.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

}  // namespace orun
