/*
 * Turns hexadecimal text into key bytes, checking the length first and then each pair of digits,
 * so the loop never reads past the text.
 */
#include "common/base/KeyText.h"

namespace orun {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseKeyText(std::string_view text, std::uint8_t* key, std::size_t keyBytes, std::string& error) {
  const std::size_t digits = 2 * keyBytes;
  if (text.size() != digits) {
    error = "it holds " + std::to_string(text.size()) + " characters, not the " + std::to_string(digits) +
            " hexadecimal digits of a " + std::to_string(keyBytes) + "-byte key";
    return false;
  }
  for (std::size_t i = 0; i < digits; i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    // HexValue's -1 must be caught before the shift below.
    if (high < 0 || low < 0) {
      // The position only: the rest of the text may be the real key.
      error = "its character " + std::to_string(i + (high < 0 ? 1 : 2)) + " is not a hexadecimal digit";
      return false;
    }
    // "5e" gives high 5 and low 14, so 5 << 4 | 14 = 0x5e.
    key[i / 2] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

}  // namespace orun
