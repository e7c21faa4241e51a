/*
 * Small text helpers that compare plain bytes and ignore the locale.
 */
#include "common/StringHelpers.h"

namespace orun {

// The match is exact: "on", "true" and " 1" all give false, with no sign of an error.
bool ParseBooleanText(std::string_view text) { return text == "ON" || text == "YES" || text == "1"; }

void ToUpperString(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void TrimTrailingChars(std::string& text, std::string_view set) {
  const std::size_t last = text.find_last_not_of(set);
  // npos means that nothing is to be kept, so the whole text goes; "ab \n" trimmed of whitespace
  // has last = 1 and is cut from index 2.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

void TrimTrailingWhitespace(std::string& text) { TrimTrailingChars(text, " \t\r\n\v\f"); }

}  // namespace orun
