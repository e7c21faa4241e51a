/*
 * Trims, converts and shortens text byte by byte, without the C locale. The trimming and
 * upper-case helpers change the caller's string, the converters return a new one, and the two Cut
 * functions return views into the caller's text, which must outlive them.
 */
#include "common/base/StringHelpers.h"

#include "platform/Text.h"

namespace orun {

bool ParseBooleanText(std::string_view text) { return text == "ON" || text == "YES" || text == "1"; }

void ToUpperString(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void TrimTrailingChars(std::string& text, std::string_view set) {
  const std::size_t last = text.find_last_not_of(set);
  // With "ab  " and a space in set, last is 1 and erase starts at 2; when nothing is to be kept,
  // npos empties the text.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimTrailingWhitespace(std::string& text) { TrimTrailingChars(text, " \t\r\n\v\f"); }

std::string Latin1ToUtf8(std::string_view text, std::size_t maxBytes) {
  std::string out;
  const std::size_t n = text.size() < maxBytes ? text.size() : maxBytes;
  for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes carry the 8 bits: 0xE9 becomes 0xC3 0xA9. The output can thus be twice as long
      // as maxBytes, which limits the input only.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8ToLatin1(std::string_view text) {
  // Invalid sequences arrive as U+FFFD, which is past U+00FF as well.
  const std::u16string units = Utf8ToUtf16(text);
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit <= 0xFF) {
      out += static_cast<char>(unit);
      continue;
    }
    out += '?';
    // A pair of surrogates is one character.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      ++i;
    }
  }
  return out;
}

std::string PrintableText(std::string_view text) {
  std::string printable;
  printable.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) printable += c;
  return printable;
}

// Counts the bytes that start a character and cuts at the start of the one after the last allowed,
// so its predecessor stays whole.
std::string_view CutUtf8Characters(std::string_view text, std::size_t chars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == chars) return text.substr(0, i);
  }
  return text;
}

std::string_view CutUtf8Bytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // inside a character
  // For "aé" (3 bytes) and maxBytes 2, text[2] is a continuation byte, so end steps back to 1 and
  // "a" remains.
  return text.substr(0, end);
}

}  // namespace orun
