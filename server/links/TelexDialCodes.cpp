/*
 * Converts dial text to one-byte codes and back through a table in which code c stands for
 * kDigits[c - 1].
 */
#include "server/links/TelexDialCodes.h"

namespace orun {
namespace {

constexpr std::uint8_t kPause = 0x3D, kDigitsFollow = 0x3E, kNoDigits = 0x3F;
constexpr char kDigits[] = "1234567890*#";  // codes 1-12
constexpr std::size_t kMaxDialChars = 50;

}  // namespace

std::vector<std::uint8_t> EncodeDialCodes(const char* digits) {
  // Null and empty differ: an empty string yields a lone 0x3E. "1p0" yields 3E 01 3D 0A.
  if (digits == nullptr) return {kNoDigits};
  std::vector<std::uint8_t> codes{kDigitsFollow};
  for (const char* c = digits; *c; ++c) {
    if (*c == 'p') {
      codes.push_back(kPause);
    } else if (*c == 'P') {
      codes.insert(codes.end(), 5, kPause);
    } else {
      for (std::uint8_t code = 1; code <= 12; ++code)
        if (kDigits[code - 1] == *c) codes.push_back(code);
    }
  }
  return codes;
}

std::string DecodeDialCodes(const std::uint8_t* codes, std::size_t n) {
  std::string text;
  // The limit counts characters produced, so skipped codes do not use it up.
  for (std::size_t i = 0; i < n && text.size() < kMaxDialChars; ++i) {
    if (codes[i] == kPause) text += 'p';
    else if (codes[i] >= 1 && codes[i] <= 12) text += kDigits[codes[i] - 1];
  }
  return text;
}

}  // namespace orun
