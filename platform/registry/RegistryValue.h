#pragma once
// One typed registry value and its text form in a registry file.
//
// A value line is  "Name"=<data>  where <data> is one of
//   dword:0000abcd        32-bit number, 1 to 8 hex digits
//   "text"                string
//   expand:"text"         string to be expanded by its reader (read like a string)
//   hex:01,ab,ff          bytes, two hex digits each, comma-separated (may be empty)
// Quoted text is UTF-8 with the escapes \\ \" \n \r \t and \xHH (not \x00);
// raw control characters are not allowed inside quotes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orun {

enum class RegistryType : std::uint8_t { Dword, String, ExpandString, Binary };

struct RegistryValue {
  RegistryType type = RegistryType::String;
  std::uint32_t dword = 0;  // Dword only
  std::string data;         // String and ExpandString: UTF-8 text; Binary: the bytes

  static RegistryValue Dword(std::uint32_t value) { return {RegistryType::Dword, value, {}}; }
  static RegistryValue String(std::string text) { return {RegistryType::String, 0, std::move(text)}; }
  static RegistryValue Binary(std::string bytes) { return {RegistryType::Binary, 0, std::move(bytes)}; }
  bool IsText() const { return type == RegistryType::String || type == RegistryType::ExpandString; }
  bool operator==(const RegistryValue&) const = default;
};

// Longest value name or key-path component, in bytes.
constexpr std::size_t kMaxRegistryNameBytes = 255;

struct ParsedValueLine {
  std::string name;
  RegistryValue value;
};

// Parses one trimmed value line; nullopt with a short reason (never the
// line's content, which may hold a secret) when it is malformed.
std::optional<ParsedValueLine> ParseValueLine(std::string_view line, std::string& reason);
std::string FormatValueLine(std::string_view name, const RegistryValue& value);

// A value name or text is storable when it is valid UTF-8 without NUL;
// names also need 1 to kMaxRegistryNameBytes bytes.
bool IsValidRegistryName(std::string_view name);
bool IsValidRegistryText(std::string_view text);

// ASCII case-insensitive comparison: registry names ignore case.
bool RegistryNamesEqual(std::string_view a, std::string_view b);

}  // namespace orun
