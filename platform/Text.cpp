/*
 * Converts text between UTF-8 and UTF-16 and cuts it to size limits without splitting a character.
 * DecodeUtf8 and AppendUtf8 handle one code point each, and the functions around them split or
 * join the surrogate pairs that UTF-16 needs above U+FFFF. The fixed-size field functions build on
 * the whole-string conversions, while Utf8PrefixBytes only looks at lead bytes. Nothing here keeps
 * state between calls.
 */
#include "platform/Text.h"

namespace orun {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; malformed input yields U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // The lead byte is consumed before any check, so each call advances i and the callers' loops end
  // even on malformed input.
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
  else return kReplacement;
  for (int k = 0; k < extra; ++k) {
    // The offending byte is left unread and starts the next character: C3 41 gives U+FFFD and then
    // 'A'.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // kMin is indexed by the number of continuation bytes and rejects overlong forms: C0 80 decodes
  // to 0, below the 0x80 a two-byte sequence must reach. Encoded surrogates and values past
  // U+10FFFF are refused too.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // UTF-16 never needs more units than the UTF-8 had bytes, so this reservation is enough.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // U+1F600 minus 0x10000 is 0xF600; its upper ten bits (0x3D) give D83D and its lower ten
      // (0x200) give DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The reverse of the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
      // increment skips the low half just used.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string FieldToUtf8(const char16_t* field, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return Utf16ToUtf8(std::u16string_view(field, n));
}

void Utf8ToField(std::string_view text, char16_t* field, std::size_t capacity) {
  if (capacity == 0) return;
  const std::u16string wide = Utf8ToUtf16(text);
  std::size_t n = wide.size() < capacity - 1 ? wide.size() : capacity - 1;
  // If the cut falls inside a pair, the last kept unit is a high surrogate without its partner, so
  // it is dropped as well.
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  for (std::size_t k = 0; k < capacity; ++k) field[k] = k < n ? wide[k] : u'\0';
}

std::size_t Utf8ToUtf16Units(std::string_view text, char16_t* out, std::size_t maxUnits) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = DecodeUtf8(text, i);
    if (cp >= 0x10000) {
      // A pair is written whole or not at all. No terminator is added, so the caller must use the
      // returned count.
      if (n + 2 > maxUnits) break;
      out[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      if (n + 1 > maxUnits) break;
      out[n++] = static_cast<char16_t>(cp);
    }
  }
  return n;
}

std::size_t Utf8PrefixBytes(std::string_view text, std::size_t maxChars) {
  std::size_t bytes = 0;
  std::size_t units = 0;
  while (bytes < text.size()) {
    const auto lead = static_cast<unsigned char>(text[bytes]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t width = length == 4 ? 2 : 1;  // four-byte sequences are surrogate pairs in UTF-16
    // With maxChars 2, a two-byte letter followed by a four-byte emoji returns 2: the letter takes
    // one unit and the emoji would need two more. A sequence cut off at the end of text is left
    // out.
    if (units + width > maxChars || bytes + length > text.size()) break;
    units += width;
    bytes += length;
  }
  return bytes;
}

std::string Utf16ToLeBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    // Low byte first by arithmetic, so the result does not depend on the host's byte order.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::u16string LeBytesToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // An odd last byte has no partner and is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return out;
}

}  // namespace orun
