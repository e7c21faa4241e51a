/*
 * Parses registry text into lines, answers lookups from them and edits them in place. Parse
 * classifies the lines and gives values the path of the header above them; lookups then scan
 * m_lines in order, without a separate index. Serialize joins the stored texts again, so an edit
 * has to update a line's text together with its parsed fields. The editing methods report whether
 * they changed anything, which lets the caller skip a write. Line indexes hold only until the next
 * insertion or removal.
 */
#include "platform/registry/CRegistryDocument.h"

#include <algorithm>
#include <unordered_set>

namespace orun {
namespace {

std::string_view Trim(std::string_view text) {
  // Lines are split at '\n' alone, so a CRLF line still ends in '\r'; counting it as blank lets
  // both styles parse alike.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Lookup key for duplicate detection: both parts folded to lower case.
std::string FoldedId(std::string_view key, std::string_view name) {
  std::string id;
  id.reserve(key.size() + name.size() + 1);
  for (const char c : key) id += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  // The zero byte marks where the key ends. Without it, key "ab" with name "c" and key "a" with
  // name "bc" would give the same id.
  id += '\0';
  for (const char c : name) id += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return id;
}

}  // namespace

bool IsValidRegistryKeyPath(std::string_view keyPath) {
  if (keyPath.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = keyPath.find('\\', start);
    // For A\B the first pass takes "A" (end is 1) and the second starts at 2 and takes "B". A
    // leading, trailing or doubled backslash yields an empty part, which goes to
    // IsValidRegistryName like the others.
    const std::string_view part = keyPath.substr(start, end == std::string_view::npos ? keyPath.npos : end - start);
    if (!IsValidRegistryName(part)) return false;
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsRegistryKeyOrSubKey(std::string_view keyPath, std::string_view parent) {
  if (keyPath.size() < parent.size() || !RegistryNamesEqual(keyPath.substr(0, parent.size()), parent)) return false;
  // The character after the prefix must be a separator, so Software\Foobar does not count as a
  // sub-key of Software\Foo.
  return keyPath.size() == parent.size() || keyPath[parent.size()] == '\\';
}

CRegistryDocument CRegistryDocument::Parse(std::string_view text) {
  CRegistryDocument doc;
  // Empty text gives no lines, while a lone "\n" gives one blank line. Keeping the two apart lets
  // Serialize return either one unchanged.
  const bool hasLines = !text.empty();
  doc.m_finalNewline = text.empty() || text.back() == '\n';
  // The final break is remembered in m_finalNewline and removed here, so "a\nb\n" gives two lines
  // and not a third, empty one.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::unordered_set<std::string> seen;
  std::string currentKey;
  bool sawHeader = false;
  std::size_t number = 0;
  std::size_t start = 0;
  while (hasLines && start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    Line line;
    line.text = std::string(text.substr(start, end - start));
    ++number;
    // The first line alone decides the break style of new lines; lines already present carry their
    // own '\r' in their text.
    if (number == 1) doc.m_crlf = !line.text.empty() && line.text.back() == '\r';
    const std::string_view trimmed = Trim(line.text);
    const auto fail = [&](const char* reason) {
      line.kind = LineKind::Malformed;
      doc.m_errors.push_back({number, reason});
    };
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
      line.kind = LineKind::Blank;
    } else if (trimmed.front() == '[') {
      sawHeader = true;
      const std::string_view inner = trimmed.size() >= 2 && trimmed.back() == ']'
                                         ? trimmed.substr(1, trimmed.size() - 2)
                                         : std::string_view();
      if (IsValidRegistryKeyPath(inner)) {
        line.kind = LineKind::Header;
        line.key = std::string(inner);
        currentKey = line.key;
      } else {
        fail("malformed key header; its values are ignored");
        // Replaces the Malformed kind that fail has just set, because SetValue and DeleteKey must
        // see that a section ends here.
        line.kind = LineKind::BadHeader;
        // Without this, the values below the bad header would be credited to the previous key.
        currentKey.clear();
      }
    } else if (trimmed.front() == '"') {
      std::string reason;
      if (auto parsed = ParseValueLine(trimmed, reason)) {
        line.kind = LineKind::Value;
        line.key = currentKey;
        line.name = std::move(parsed->name);
        line.value = std::move(parsed->value);
        // The line stays a Value with an empty key, which FindValueLine skips.
        if (currentKey.empty()) {
          doc.m_errors.push_back({number, sawHeader ? "value under a malformed key header" : "value outside any key"});
        } else if (!seen.insert(FoldedId(currentKey, line.name)).second) {
          // The id is made of key and name, so a repeat is also caught when the same key has a
          // second header further down.
          line.duplicate = true;
          doc.m_errors.push_back({number, "repeated value; the first one counts"});
        }
      } else {
        line.kind = LineKind::Malformed;
        doc.m_errors.push_back({number, reason});
      }
    } else {
      fail("not a key header, value or comment");
    }
    doc.m_lines.push_back(std::move(line));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return doc;
}

std::string CRegistryDocument::Serialize() const {
  std::string text;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (i) text += '\n';
    text += m_lines[i].text;
  }
  if (!m_lines.empty() && m_finalNewline) text += '\n';
  return text;
}

bool CRegistryDocument::HasKey(std::string_view keyPath) const {
  for (const Line& line : m_lines) {
    // With only [A\B] in the text, key A exists too. FindHeader wants an exact match, so SetValue
    // on A would still append a header of its own.
    if (line.kind == LineKind::Header && IsRegistryKeyOrSubKey(line.key, keyPath)) return true;
  }
  return false;
}

std::size_t CRegistryDocument::FindHeader(std::string_view keyPath) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].kind == LineKind::Header && RegistryNamesEqual(m_lines[i].key, keyPath)) return i;
  }
  return std::string::npos;
}

std::size_t CRegistryDocument::FindValueLine(std::string_view keyPath, std::string_view name) const {
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const Line& line = m_lines[i];
    if (line.kind == LineKind::Value && !line.duplicate && !line.key.empty() &&
        RegistryNamesEqual(line.key, keyPath) && RegistryNamesEqual(line.name, name)) {
      return i;
    }
  }
  return std::string::npos;
}

const RegistryValue* CRegistryDocument::FindValue(std::string_view keyPath, std::string_view name) const {
  const std::size_t i = FindValueLine(keyPath, name);
  return i == std::string::npos ? nullptr : &m_lines[i].value;
}

std::size_t CRegistryDocument::AppendHeader(std::string_view keyPath) {
  // Serialize adds only '\n', so in a CRLF document each new line has to bring its '\r' along.
  const char* lineBreakRest = m_crlf ? "\r" : "";
  if (!m_lines.empty() && m_lines.back().kind != LineKind::Blank) m_lines.push_back({LineKind::Blank, lineBreakRest});
  m_lines.push_back({LineKind::Header, "[" + std::string(keyPath) + "]" + lineBreakRest, std::string(keyPath)});
  m_finalNewline = true;
  return m_lines.size() - 1;
}

bool CRegistryDocument::AddKey(std::string_view keyPath) {
  if (HasKey(keyPath)) return false;
  AppendHeader(keyPath);
  return true;
}

bool CRegistryDocument::SetValue(std::string_view keyPath, std::string_view name, const RegistryValue& value) {
  const char* lineBreakRest = m_crlf ? "\r" : "";
  if (const std::size_t i = FindValueLine(keyPath, name); i != std::string::npos) {
    // An equal value leaves the line's text alone, even where its layout differs from what
    // FormatValueLine would produce.
    if (m_lines[i].value == value) return false;
    // Keep the spellings already in the file.
    m_lines[i].text = FormatValueLine(m_lines[i].name, value) + lineBreakRest;
    m_lines[i].value = value;
    return true;
  }
  std::size_t header = FindHeader(keyPath);
  if (header == std::string::npos) header = AppendHeader(keyPath);
  // After the last non-blank line of the key's section, so comments that
  // introduce the next key stay with it.
  std::size_t insertAt = header + 1;
  // With the header at 0, a value at 1, a blank line at 2, a comment at 3 and the next header at
  // 4, insertAt ends as 2. Comments have kind Blank, so they do not move it; a malformed line
  // does.
  for (std::size_t i = header + 1;
       i < m_lines.size() && m_lines[i].kind != LineKind::Header && m_lines[i].kind != LineKind::BadHeader; ++i) {
    if (m_lines[i].kind != LineKind::Blank) insertAt = i + 1;
  }
  // Takes the key's spelling from the header, which may differ in case from keyPath.
  Line line{LineKind::Value, FormatValueLine(name, value) + lineBreakRest, m_lines[header].key, std::string(name),
            value};
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
  m_finalNewline = true;
  return true;
}

bool CRegistryDocument::DeleteValue(std::string_view keyPath, std::string_view name) {
  const std::size_t i = FindValueLine(keyPath, name);
  if (i == std::string::npos) return false;
  m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

bool CRegistryDocument::DeleteKey(std::string_view keyPath) {
  bool removed = false;
  bool inside = false;
  std::vector<Line> kept;
  kept.reserve(m_lines.size());
  for (Line& line : m_lines) {
    // Decided afresh at each header, so sub-keys and repeated headers of the key are removed
    // wherever they stand in the text.
    if (line.kind == LineKind::Header) inside = IsRegistryKeyOrSubKey(line.key, keyPath);
    // A malformed header names no key, so removal stops there and its section is kept.
    if (line.kind == LineKind::BadHeader) inside = false;
    if (inside) {
      removed = true;
      continue;
    }
    kept.push_back(std::move(line));
  }
  m_lines = std::move(kept);
  return removed;
}

}  // namespace orun
