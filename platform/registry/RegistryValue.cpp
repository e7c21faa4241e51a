/*
 * Turns one line of registry text into a typed value and back. ParseValueLine reads the quoted
 * name and the '=', then picks the data parser by prefix; FormatValueLine writes the same forms,
 * so what it writes for a storable name and value parses back equal. The helpers pass a position
 * along the line and report failure as false plus a fixed reason text, which keeps the line's
 * content out of traces. Nothing here keeps state between calls.
 */
#include "platform/registry/RegistryValue.h"

#include <cstdio>

#include "platform/Text.h"

namespace orun {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text counts as valid when the round trip through UTF-16 gives back the same bytes, so whatever
// the conversion alters is refused.
bool IsValidUtf8(std::string_view text) { return Utf16ToUtf8(Utf8ToUtf16(text)) == text; }

void SkipBlanks(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out, std::string& reason) {
  if (pos >= line.size() || line[pos] != '"') {
    reason = "expected a quoted text";
    return false;
  }
  ++pos;
  out.clear();
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == '"') {
      // Checked on the unescaped text, since \xHH may spell a character byte by byte: \xc3\xa9
      // together make one valid character, while \xc3 alone is refused.
      if (!IsValidUtf8(out)) {
        reason = "quoted text is not valid UTF-8";
        return false;
      }
      return true;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      reason = "control character inside a quoted text";
      return false;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end has nothing to escape; leaving the loop reports the text as
    // unterminated.
    if (pos >= line.size()) break;
    switch (line[pos++]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // A digit beyond the end of the line counts as -1, so a cut-off escape such as \x4 fails
        // the same test as a non-hex digit.
        const int hi = pos < line.size() ? HexDigit(line[pos]) : -1;
        const int lo = pos + 1 < line.size() ? HexDigit(line[pos + 1]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
          reason = "bad \\x escape (two hex digits, not 00)";
          return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        reason = "unknown escape in a quoted text";
        return false;
    }
  }
  reason = "unterminated quoted text";
  return false;
}

// Counterpart of ParseQuoted. Line breaks come out as escapes, which keeps a value on one line. A
// NUL would become \x00, which ParseQuoted refuses, so text has to pass IsValidRegistryText before
// it is written.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, hence
        // below 0x20, and be escaped needlessly.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The limit of 8 digits means the shifts lose no bits. "103" builds up as 0x1, 0x10, 0x103.
bool ParseDword(std::string_view text, std::uint32_t& value, std::string& reason) {
  if (text.empty() || text.size() > 8) {
    reason = "dword needs 1 to 8 hex digits";
    return false;
  }
  value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) {
      reason = "dword needs 1 to 8 hex digits";
      return false;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// n bytes take 3n - 1 characters, so "ab,cd,ef" has 8 and (8 + 1) % 3 is 0. That length test also
// guarantees that text[i + 1] exists in the loop. "01,,02" fails on its length of 6, "01;02" on
// its separator.
bool ParseHexBytes(std::string_view text, std::string& bytes, std::string& reason) {
  bytes.clear();
  if (text.empty()) return true;
  // "ab,cd,ef": every byte is two digits, separated by single commas.
  if ((text.size() + 1) % 3 != 0) {
    reason = "hex needs two-digit bytes separated by commas";
    return false;
  }
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0 || (i + 2 < text.size() && text[i + 2] != ',')) {
      reason = "hex needs two-digit bytes separated by commas";
      return false;
    }
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace

bool IsValidRegistryText(std::string_view text) {
  return text.find('\0') == std::string_view::npos && IsValidUtf8(text);
}

bool IsValidRegistryName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxRegistryNameBytes && IsValidRegistryText(name);
}

bool RegistryNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; bytes of multi-byte characters must match exactly, so accented
    // capitals differ from their small forms.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::optional<ParsedValueLine> ParseValueLine(std::string_view line, std::string& reason) {
  ParsedValueLine parsed;
  std::size_t pos = 0;
  if (!ParseQuoted(line, pos, parsed.name, reason)) return std::nullopt;
  // ParseQuoted has already refused NUL and bad UTF-8, so only the length can fail here, as the
  // reason says.
  if (!IsValidRegistryName(parsed.name)) {
    reason = "value name is empty or longer than 255 bytes";
    return std::nullopt;
  }
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '=') {
    reason = "expected '=' after the value name";
    return std::nullopt;
  }
  ++pos;
  SkipBlanks(line, pos);
  const std::string_view rest = line.substr(pos);
  RegistryValue& value = parsed.value;
  if (rest.starts_with("dword:")) {
    value.type = RegistryType::Dword;
    if (!ParseDword(rest.substr(6), value.dword, reason)) return std::nullopt;
    return parsed;
  }
  if (rest.starts_with("hex:")) {
    value.type = RegistryType::Binary;
    if (!ParseHexBytes(rest.substr(4), value.data, reason)) return std::nullopt;
    return parsed;
  }
  // The text is parsed from the whole line rather than from rest, so the position can be compared
  // with the line's end below. "expand:" is 7 characters long.
  std::size_t quoted = pos;
  value.type = RegistryType::String;
  if (rest.starts_with("expand:")) {
    value.type = RegistryType::ExpandString;
    quoted += 7;
  }
  if (!ParseQuoted(line, quoted, value.data, reason)) return std::nullopt;
  if (value.data.find('\0') != std::string::npos) {
    reason = "NUL inside a text value";
    return std::nullopt;
  }
  // Even a trailing blank is refused, which is why the line must arrive trimmed. The dword and hex
  // forms need no such test, as their parsers take the whole remainder.
  if (quoted != line.size()) {
    reason = "unexpected characters after the value";
    return std::nullopt;
  }
  return parsed;
}

std::string FormatValueLine(std::string_view name, const RegistryValue& value) {
  std::string line;
  AppendQuoted(line, name);
  line += '=';
  switch (value.type) {
    case RegistryType::Dword: {
      char digits[16];
      // Padded to 8 digits whatever the input looked like: 1001 gives dword:000003e9.
      std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(value.dword));
      line += digits;
      break;
    }
    case RegistryType::ExpandString:
      line += "expand:";
      AppendQuoted(line, value.data);
      break;
    case RegistryType::String:
      AppendQuoted(line, value.data);
      break;
    case RegistryType::Binary: {
      // Without bytes the line ends at "hex:", which ParseHexBytes reads back as empty data.
      line += "hex:";
      for (std::size_t i = 0; i < value.data.size(); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%s%02x", i ? "," : "",
                      static_cast<unsigned>(static_cast<unsigned char>(value.data[i])));
        line += byte;
      }
      break;
    }
  }
  return line;
}

}  // namespace orun
