/*
 * Builds the names that follow from a label's identity and reads some of them back. Two functions
 * format external names from zero-based indexes, printing each one higher and cutting the result
 * to a fixed length. Two others translate between a category with its kind and a word; they share
 * the same word tables, so a word that one produces leads the other back to the same pair.
 */
#include "common/records/LabelNames.h"

#include <cstdio>

#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

// The position of a word is its kind, here and in the RTS words below, so reordering either array
// changes what words in existing configuration files mean.
constexpr const char* kLocalWords[] = {"ORUN_CLIENT", "ORUN_PARTY_LINE", "ORUN_FIXED_GROUP", "ORUN_ROUTE",
                                       "ORUN_RELAY"};
constexpr const char* kRtsWords[] = {"TELEX_PORT",          "TELEX_PARTY_LINE", "TELEX_IFB",
                                     "TELEX_SPECIAL_LISTS", "TELEX_RELAYS",     "TELEX_ISOS",
                                     "TELEX_UPL_RESOURCES", "TELEX_IFB_SPECIAL_LISTS", "TELEX_IFB_WITH_AUTO"};
constexpr const char kDelecPrefix[] = "DELEC_CHANNEL_";
// 5 local words, 9 RTS words and 64 channels make 78.
static_assert(std::size(kLocalWords) + std::size(kRtsWords) + kDelecChannels == kLabelCategoryWordCount);

std::string Cut(const char* text, std::size_t maxChars) {
  std::string s(text);
  if (s.size() > maxChars) s.resize(maxChars);
  return s;
}

}  // namespace

std::string GenerateExternalNameLong(int kind, int systemIndex, int number) {
  char text[32];
  switch (kind) {
    case kKindClient: std::snprintf(text, sizeof text, "M%02d:N%03d", systemIndex + 1, number + 1); break;
    case kKindPartyLine: std::snprintf(text, sizeof text, "M%02d:PL%02d", systemIndex + 1, number + 1); break;
    case kKindFixedGroup: std::snprintf(text, sizeof text, "M%02d:GP%02d", systemIndex + 1, number + 1); break;
    default: return {};
  }
  // The printf widths are minimums. System 0, client 11 gives M01:N012, exactly 8 characters;
  // client 999 gives M01:N1000, cut to M01:N100, the name client 99 also gets.
  return Cut(text, 8);
}

std::string GenerateExternalNameShort(int kind, int number) {
  char text[32];
  switch (kind) {
    case kKindClient: std::snprintf(text, sizeof text, "N%03d", number + 1); break;
    case kKindPartyLine: std::snprintf(text, sizeof text, "PL%02d", number + 1); break;
    case kKindFixedGroup: std::snprintf(text, sizeof text, "GP%02d", number + 1); break;
    default: return {};
  }
  // Fixed group 99 formats as GP100 and is cut to GP10, the same as group 9.
  return Cut(text, 4);
}

std::string LabelCategoryWord(int category, int kind) {
  // The checks below test only the upper bound, so a negative kind must stop here before it
  // indexes an array.
  if (kind < 0) return {};
  switch (category) {
    case kSystemLocal: return kind < static_cast<int>(std::size(kLocalWords)) ? kLocalWords[kind] : "";
    case kSystemRts: return kind < static_cast<int>(std::size(kRtsWords)) ? kRtsWords[kind] : "";
    case kSystemDelec: return kind < kDelecChannels ? kDelecPrefix + std::to_string(kind) : "";
    default: return {};
  }
}

bool FindLabelCategoryWord(std::string_view word, std::uint8_t& category, std::uint8_t& kind) {
  for (std::size_t i = 0; i < std::size(kLocalWords); ++i) {
    if (word == kLocalWords[i]) {
      category = kSystemLocal;
      kind = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  for (std::size_t i = 0; i < std::size(kRtsWords); ++i) {
    if (word == kRtsWords[i]) {
      category = kSystemRts;
      kind = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  const std::string_view prefix(kDelecPrefix);
  // A word shorter than the prefix is harmless: substr returns what there is and the comparison
  // fails.
  if (word.substr(0, prefix.size()) != prefix) return false;
  const std::string_view digits = word.substr(prefix.size());
  // Only the canonical spelling: 1-2 digits, no leading zero, below 64.
  if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return false;
  int channel = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    channel = channel * 10 + (c - '0');
  }
  // Two digits reach at most 99, so DELEC_CHANNEL_63 passes and DELEC_CHANNEL_64 is refused. The
  // outputs are written only after this last check.
  if (channel >= kDelecChannels) return false;
  category = kSystemDelec;
  kind = static_cast<std::uint8_t>(channel);
  return true;
}

}  // namespace orun
