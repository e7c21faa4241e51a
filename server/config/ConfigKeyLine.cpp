/*
 * Cuts one line of configuration text into its parts without copying: each result is a view into
 * the caller's line, so that text must outlive it. The two skip helpers move a position over
 * blanks or over a token and stop at the end of the text, which lets the functions below chain
 * them without further bounds checks.
 */
#include "server/config/ConfigKeyLine.h"

namespace orun {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::size_t SkipBlanks(std::u16string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

std::size_t SkipToken(std::u16string_view text, std::size_t pos) {
  while (pos < text.size() && !IsBlank(text[pos])) ++pos;
  return pos;
}

}  // namespace

bool IsCommentLine(std::u16string_view line) { return !line.empty() && line[0] == u';'; }

bool IsSectionHeader(std::u16string_view line) { return !line.empty() && line[0] == u'['; }

std::u16string_view SectionHeaderName(std::u16string_view line) {
  if (!IsSectionHeader(line)) return {};
  const std::size_t close = line.find(u']', 1);
  return line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1);
}

// A line holding only a key still succeeds, with separator and rest empty; out is written only
// once a key is found. "Name  = Desk 4" gives "Name", "=" and "Desk 4".
bool SplitKeyLine(std::u16string_view line, ConfigKeyLine& out) {
  std::size_t pos = SkipBlanks(line, 0);
  const std::size_t keyEnd = SkipToken(line, pos);
  if (keyEnd == pos) return false;
  out.key = line.substr(pos, keyEnd - pos);
  pos = SkipBlanks(line, keyEnd);
  const std::size_t separatorEnd = SkipToken(line, pos);
  out.separator = line.substr(pos, separatorEnd - pos);
  out.rest = line.substr(SkipBlanks(line, separatorEnd));
  return true;
}

std::u16string_view FirstToken(std::u16string_view text) {
  const std::size_t start = SkipBlanks(text, 0);
  return text.substr(start, SkipToken(text, start) - start);
}

// Double quotes stay in the values, so "Desk 4, room 2",ON gives two values, the first still
// quoted. Empty places do not count: a,,b also gives two.
int SplitValues(std::u16string_view rest, std::u16string_view (&values)[kMaxLineValues]) {
  int count = 0;
  std::size_t pos = 0;
  while (count < kMaxLineValues) {
    while (pos < rest.size() && (IsBlank(rest[pos]) || rest[pos] == u',')) ++pos;
    if (pos >= rest.size()) break;
    // A comma between double quotes belongs to the text ("Desk 4, room 2", a password).
    std::size_t end = pos;
    bool quoted = false;
    for (; end < rest.size() && (quoted || rest[end] != u','); ++end) {
      if (rest[end] == u'"') quoted = !quoted;
    }
    std::size_t last = end;
    while (last > pos && IsBlank(rest[last - 1])) --last;
    values[count++] = rest.substr(pos, last - pos);
    pos = end;
  }
  return count;
}

}  // namespace orun
