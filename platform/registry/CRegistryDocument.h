#pragma once
// The text of one registry file as a list of lines, so that a write changes
// only the lines it must and keeps everything else byte for byte: comments,
// layout, and lines it cannot understand (a hand edit gone wrong is reported,
// never lost).
//
// File format (UTF-8, one item per line, LF or CRLF):
//   ; comment  or  # comment        kept as written
//   [Software\Pelliton\Crossbar]    key header: a key path, components joined by '\'
//   "Name"=dword:000003e9           value of the key above (see RegistryValue.h)
// Keys and value names compare case-insensitively (ASCII). A key exists when
// its header, or the header of one of its sub-keys, is present. Malformed
// lines, values outside a key, values under a malformed header and repeated
// values (the first one counts) are ignored when reading and kept when writing.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryValue.h"

namespace orun {

struct RegistryParseError {
  std::size_t lineNumber = 0;  // 1-based
  std::string reason;          // never the line's content
};

class CRegistryDocument {
 public:
  static CRegistryDocument Parse(std::string_view text);
  // Exactly the parsed text when nothing was changed.
  std::string Serialize() const;

  const std::vector<RegistryParseError>& Errors() const { return m_errors; }

  bool HasKey(std::string_view keyPath) const;
  // nullptr when the key or the value is missing.
  const RegistryValue* FindValue(std::string_view keyPath, std::string_view name) const;

  // Each returns true when the text changed. SetValue adds the key when missing.
  bool AddKey(std::string_view keyPath);
  bool SetValue(std::string_view keyPath, std::string_view name, const RegistryValue& value);
  // Removes the value (its key stays).
  bool DeleteValue(std::string_view keyPath, std::string_view name);
  // Removes the key, its values and all its sub-keys.
  bool DeleteKey(std::string_view keyPath);

 private:
  enum class LineKind { Blank, Header, BadHeader, Value, Malformed };
  struct Line {
    LineKind kind = LineKind::Blank;
    std::string text;     // as read (without the line break), or as formatted
    std::string key;      // Header: its path; Value: the path of its key (empty under a bad header)
    std::string name;     // Value only
    RegistryValue value;  // Value only
    bool duplicate = false;
  };

  // Index of the first usable line of the value, or npos.
  std::size_t FindValueLine(std::string_view keyPath, std::string_view name) const;
  std::size_t FindHeader(std::string_view keyPath) const;
  // Appends a header for the key (after a blank line); returns its index.
  std::size_t AppendHeader(std::string_view keyPath);

  std::vector<Line> m_lines;
  bool m_crlf = false;           // line break used for new lines
  bool m_finalNewline = true;    // whether the text ended with a line break
  std::vector<RegistryParseError> m_errors;
};

// A key path is 1 or more components joined by '\'; each component is
// 1 to 255 bytes of UTF-8 without control characters or '\'.
bool IsValidRegistryKeyPath(std::string_view keyPath);
// True when keyPath is parent or parent\...
bool IsRegistryKeyOrSubKey(std::string_view keyPath, std::string_view parent);

}  // namespace orun
