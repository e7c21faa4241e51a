#pragma once
// Names derived from a label's identity: the external names offered to
// trunks when none is stored, and the words that name an identity's kind in
// the configuration file and the administration views.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

// "M%02d:N%03d" (kind 0), "M%02d:PL%02d" (1), "M%02d:GP%02d" (2) from system
// index + 1 and number + 1, cut to 8 characters; empty for other kinds.
std::string GenerateExternalNameLong(int kind, int systemIndex, int number);
// "N%03d", "PL%02d", "GP%02d" from number + 1, cut to 4 characters (client
// 999 gives N100, the same as client 99); empty for other kinds.
std::string GenerateExternalNameShort(int kind, int number);

// The 78 category words: ORUN_CLIENT .. ORUN_RELAY (local kinds 0-4),
// TELEX_PORT .. TELEX_IFB_WITH_AUTO (RTS kinds 0-8), DELEC_CHANNEL_0 ..
// DELEC_CHANNEL_63 (Delec channels).
constexpr int kLabelCategoryWordCount = 78;
// The word of an identity's kind; empty when the pair names none.
std::string LabelCategoryWord(int category, int kind);
// The category and kind a word names; false for an unknown word (exact match).
bool FindLabelCategoryWord(std::string_view word, std::uint8_t& category, std::uint8_t& kind);

}  // namespace orun
