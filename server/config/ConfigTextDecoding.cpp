/*
 * Turns the raw bytes of a configuration file into UTF-16, choosing the decoder by the byte-order
 * mark and taking unmarked bytes as UTF-8. On failure error holds the reason and text may hold the
 * part decoded so far, so the caller must go by the returned value.
 */
#include "server/config/ConfigTextDecoding.h"

#include <cstdint>
#include <cstring>

namespace orun {
namespace {

constexpr std::string_view kUtf16LeMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BeMark("\xFE\xFF", 2);
constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);

bool DecodeUtf16Le(std::string_view bytes, std::u16string& text, std::string& error) {
  if (bytes.size() % 2 != 0) {
    // The mark was cut off before the call, so 2 is added to report the size of the whole file.
    error = "UTF-16 text with an odd number of bytes (" + std::to_string(bytes.size() + 2) +
            "): the file is damaged or cut short";
    return false;
  }
  text.resize(bytes.size() / 2);
  // Records and files are little-endian like this host (see RecordFields.h).
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool DecodeUtf8(std::string_view bytes, std::size_t offset, std::u16string& text, std::string& error) {
  text.clear();
  text.reserve(bytes.size());
  std::size_t i = 0;
  // Captures i by reference, so the position reported is the first byte of the sequence being
  // read; offset adds the 3 bytes of a mark already removed.
  const auto fail = [&](const char* what) {
    error = std::string(what) + " at byte " + std::to_string(offset + i) + ": the file is neither UTF-16 nor UTF-8";
    return false;
  };
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 == 0) return fail("NUL byte");
    if (b0 < 0x80) {
      text.push_back(b0);
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t code = 0;
    // The smallest code that needs this many bytes. C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    std::uint32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1, code = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2, code = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3, code = b0 & 0x07, minimum = 0x10000;
    } else {
      return fail("invalid UTF-8 byte");
    }
    // The lead byte and its extra bytes must all be present, which keeps the loop below inside the
    // text.
    if (bytes.size() - i <= static_cast<std::size_t>(extra)) return fail("incomplete UTF-8 sequence");
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) return fail("invalid UTF-8 sequence");
      code = code << 6 | (b & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return fail("invalid UTF-8 sequence");
    if (code >= 0x10000) {
      // Codes above 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

bool DecodeConfigurationText(std::string_view bytes, std::u16string& text, std::string& error) {
  text.clear();
  if (bytes.substr(0, 2) == kUtf16LeMark) return DecodeUtf16Le(bytes.substr(2), text, error);
  if (bytes.substr(0, 2) == kUtf16BeMark) {
    error = "UTF-16 big-endian text is not read: save the file as UTF-16LE or UTF-8";
    return false;
  }
  if (bytes.substr(0, 3) == kUtf8Mark) return DecodeUtf8(bytes.substr(3), 3, text, error);
  return DecodeUtf8(bytes, 0, text, error);
}

}  // namespace orun
