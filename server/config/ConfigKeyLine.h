#pragma once
// The line structure of SystemConfiguration.txt as the reader sees it:
// section headers, key lines (key, separator, value) and the comma-separated
// values of label sections. The writer's side is CConfigurationTextSink.
#include <cstddef>
#include <string_view>

namespace orun {

// Values taken from a key line of a label, defaults or external-system
// section. A selector line is the longest: its reference and up to seven
// options (the six flags and hot key the writer writes, and a receive gain),
// so it is always read whole.
constexpr int kMaxLineValues = 8;
// The writer's key column: keys are padded to it before "= ".
constexpr std::size_t kKeyColumnChars = 50;

struct ConfigKeyLine {
  std::u16string_view key;        // first blank-separated token
  std::u16string_view separator;  // second token (any token is accepted there)
  std::u16string_view rest;       // behind the separator, leading blanks skipped
};

// True for a comment line (first character ';').
bool IsCommentLine(std::u16string_view line);
// True for a section header (first character '[').
bool IsSectionHeader(std::u16string_view line);
// The name between '[' and the first ']' (the end of the line when there is
// none); empty for a line that is no header.
std::u16string_view SectionHeaderName(std::u16string_view line);
// Splits a key line; false for a line without a key (empty or blanks only).
bool SplitKeyLine(std::u16string_view line, ConfigKeyLine& out);
// The first blank-separated token of text (empty when none).
std::u16string_view FirstToken(std::u16string_view text);
// Splits the rest of a label-section key line into at most kMaxLineValues values, each
// running up to the next comma outside double quotes; commas and blanks
// between values are skipped and trailing blanks of a value dropped. Returns
// the count.
int SplitValues(std::u16string_view rest, std::u16string_view (&values)[kMaxLineValues]);

}  // namespace orun
