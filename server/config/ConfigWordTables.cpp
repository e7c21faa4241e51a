/*
 * Maps the words of the configuration file to the numbers the program stores, and back. A table
 * pairs the words that are written with aliases that are only read: WordOf searches the first
 * list, FindWord both. A file with an older word therefore still loads, and the number it gives is
 * written with the current word. The tables only view the constant arrays above them, and lookups
 * walk the entries in order, so the first match wins. The comparing and narrowing helpers at the
 * end serve readers that hold UTF-16 text.
 */
#include "server/config/ConfigWordTables.h"

#include <iterator>

#include "common/records/ClientRecords.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "server/config/ConfigFileKeys.h"

namespace orun {
namespace {

// For a table without older spellings; the alias list stays empty. The array is viewed, not
// copied, so it must have static lifetime.
template <std::size_t N>
constexpr ConfigWordTable Table(const ConfigWord (&words)[N]) {
  return {std::span<const ConfigWord>(words, N), {}};
}

template <std::size_t N, std::size_t M>
constexpr ConfigWordTable Table(const ConfigWord (&words)[N], const ConfigWord (&aliases)[M]) {
  return {std::span<const ConfigWord>(words, N), std::span<const ConfigWord>(aliases, M)};
}

// One search for both char and char16_t words. The match is whole and case-sensitive, and value is
// written only when a word is found.
template <typename Char>
bool FindIn(std::span<const ConfigWord> words, std::basic_string_view<Char> word, int& value) {
  for (const ConfigWord& entry : words) {
    const std::string_view candidate(entry.word);
    if (candidate.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < word.size(); ++i) {
      // Compares at full width, so a UTF-16 character is never cut to its low byte: U+0141 does
      // not match 'A' (0x41).
      same = static_cast<char32_t>(word[i]) == static_cast<unsigned char>(candidate[i]);
    }
    if (same) {
      value = entry.value;
      return true;
    }
  }
  return false;
}

constexpr ConfigWord kSystemTypes[] = {{"PELLITON", 0}, {"TELEX", 1}, {"DELEC", 2}};

// Each number is given explicitly, so rows may be moved freely, but a changed number gives
// existing words another meaning. Words are matched letter for letter; a spelling such as
// PTX_TWO_WAY_RADIO_INTEFACE has to stay, or files that hold it no longer match.
constexpr ConfigWord kClientTypes[] = {
    {"DSK_DESKTOP_PANEL", 10},         {"DSK_MOBILE_PANEL", 11},         {"DSK_QX-10", 12},
    {"DSK_QX-20", 13},                 {"DSK_QX-30", 14},                {"DSK_QX-21", 15},
    {"DSK_APPLE_IOS", 16},             {"DSK_GOOGLE_DROID", 17},         {"DSK_APPLE_MAC", 18},
    {"DSK_LINUX", 19},                 {"DSK_QX-22", 20},                {"DSK_QX-31", 21},
    {"DSK_QX-40", 22},                 {"PTX_FOUR_WIRE_INTERFACE", 50},  {"PTX_TELEPHONE_INTERFACE", 51},
    {"PTX_TWO_WAY_RADIO_INTEFACE", 52}, {"PTX_TELEX_TRUNK", 53},         {"PTX_DELEC_TRUNK", 54},
    {"SIP_TELEPHONE_ADAPTER", 100},    {"SIP_TELEPHONE_INTERFACE", 101}, {"SIP_SOFTPHONE", 102},
    {"SIP_HARDPHONE", 103},            {"SIP_DIRECT_IP_TRUNK", 104},     {"SIP_REGISTERED_TRUNK", 105},
    {"SIP_FOUR_WIRE_INTERFACE", 106},  {"SIP_TELEX_TRUNK", 107},         {"RTSP_VIDEO_SOURCE", 150}};
// Read but never written: DESKSET gives 10, and WordOf turns 10 into DSK_DESKTOP_PANEL. Each
// number here must also be in kClientTypes, or it could be read but not written back.
constexpr ConfigWord kClientTypeAliases[] = {{"DESKSET", 10},
                                             {"FOUR-WIRE_INTERFACE", 50},
                                             {"TELEPHONE_INTERFACE", 51},
                                             {"TWO-WAY_RADIO_INTERFACE", 52},
                                             {"EXTERNAL_BRIDGE", 100}};

constexpr ConfigWord kRestrictions[] = {{"NO_LOCAL_ASSIGNMENT_BY_ADMINISTRATOR", 0},
                                        {"NO_LOCAL_ASSIGNMENT_BY_USER", 1},
                                        {"NO_REMOTE_ASSIGNMENT_BY_ADMINISTRATOR", 2},
                                        {"NO_REMOTE_ASSIGNMENT_BY_USER", 3}};

constexpr ConfigWord kRtsAlphaFunctions[] = {
    {"PORT_FUNCTION_TYPE", 0},         {"PARTY_LINE_FUNCTION_TYPE", 1},   {"IFB_FUNCTION_TYPE", 2},
    {"SPECIAL_LIST_FUNCTION_TYPE", 3}, {"RELAYS_FUNCTION_TYPE", 4},       {"ISO_FUNCTION_TYPE", 5},
    {"UPL_RESOURCES_FUNCTION_TYPE", 6}, {"IFB_SPECIAL_LIST_FUNCTION_TYPE", 7}};
// Gives 3 like SPECIAL_LIST_FUNCTION_TYPE, which is the word written for it.
constexpr ConfigWord kRtsAlphaFunctionAliases[] = {{"SPECIAL_LIST_FUNCTION", 3}};

// The numbers are the constants of the record headers, so the table follows them if they change; a
// new constant needs a row here before it can be written or read.
constexpr ConfigWord kPrivileges[] = {{"NO_PRIVILEGES", kNoPrivileges},
                                      {"MASTER_PRIVILEGES", kMasterPrivileges},
                                      {"STANDARD_PRIVILEGES", kStandardPrivileges},
                                      {"DIAGNOSTIC_PRIVILEGES", kDiagnosticPrivileges}};

constexpr ConfigWord kEncryptionMethods[] = {{"NO_ENCRYPTION", kNoEncryption},
                                             {"AES_FIXED_128-BIT_KEY", kAesFixed128BitKey},
                                             {"AES_FIXED_256-BIT_KEY", kAesFixed256BitKey}};

// The three SIP tables reuse the same numbers for different words: 1 is ON_CALL_RECEIVED here,
// ON_REGISTRATION for outbound and ON_FORCED_DISCONNECT for deactivation. A value must go through
// the table of its own setting.
constexpr ConfigWord kSipInbound[] = {{"DISABLED", 0}, {"ON_CALL_RECEIVED", 1}, {"ON_TALK_SELECTOR_ACTIVATION", 2}};
constexpr ConfigWord kSipOutbound[] = {{"DISABLED", 0}, {"ON_REGISTRATION", 1}, {"ON_TALK_SELECTOR_ACTIVATION", 2}};
constexpr ConfigWord kSipDeactivation[] = {
    {"DISABLED", 0}, {"ON_FORCED_DISCONNECT", 1}, {"ON_TALK_SELECTOR_DEACTIVATION", 2}};

constexpr ConfigWord kRtpKeepAlive[] = {{"NONE", 0}, {"UNKNOWN_RTP_PAYLOAD_TYPE", 1}};

constexpr ConfigWord kRtspMethods[] = {{"RTSP_WITH_RTP_OVER_RTSP", kRtspWithRtpOverRtsp},
                                       {"RTSP_WITH_RTP_OVER_UDP", kRtspWithRtpOverUdp},
                                       {"RTSP_AND_RTP_OVER_HTTP", kRtspAndRtpOverHttp}};

constexpr ConfigWord kActivations[] = {{"ON_THIS_CLIENT_CONNECT", kOnThisClientConnect},
                                       {"ON_OTHER_CLIENT_DISCONNECT", kOnOtherClientDisconnect},
                                       {"ON_VOICE_ACTIVITY_DETECTION", kOnVoiceActivityDetection},
                                       {"ON_LOGIC_INPUT_ACTIVATION", kOnLogicInputActivation},
                                       {"ON_DTMF_TONE_DETECTION", kOnDtmfToneDetection}};

// These words are in mixed case and matching is exact, so the "DISABLED" of the SIP tables is not
// recognised here.
constexpr ConfigWord kFailbackTypes[] = {
    {"Disabled", kFailbackDisabled}, {"Relative", kFailbackRelative}, {"Fixed", kFailbackFixed}};

// The qualified name is the word in the file, the unqualified one the number it stands for; the
// two share names but not types.
constexpr ConfigWord kSelectorKeys[] = {{cfgkey::kSelectorTalk, kSelectorTalk},
                                        {cfgkey::kSelectorListen, kSelectorListen},
                                        {cfgkey::kSelector, kSelectorTalkListen}};

// In the order the writer appends them; ALWAYS_ON_INVISBLE is the file's spelling.
constexpr ConfigWord kSelectorOptions[] = {{"LATCH_DISABLE", kEntryLatchDisable},
                                           {"IFB_DESTINATION", kEntryIfbDestination},
                                           {"ISO_DESTINATION", kEntryIsoDestination},
                                           {"NO_SPEAKER_DIM", kEntryNoSpeakerDim},
                                           {"ALWAYS_ON_VISIBLE", kEntryAlwaysOnVisible},
                                           {"ALWAYS_ON_INVISBLE", kEntryAlwaysOnInvisible}};

constexpr ConfigWord kLayoutReferences[] = {{"_spacer_", kLayoutSpacer},
                                            {"_row.break_", kLayoutRowBreak},
                                            {"_page.break_", kLayoutPageBreak},
                                            {"_call.notification_", kLayoutCallNotification}};

// Numbers 0 to 7 run parallel to kRtsAlphaFunctions: 3 is "sl" here and SPECIAL_LIST_FUNCTION_TYPE
// there. 8 has no word in that table, so WordOf gives null for it there.
constexpr ConfigWord kRtsResources[] = {{"port", 0}, {"pl", 1},  {"ifb", 2},   {"sl", 3},   {"rly", 4},
                                        {"iso", 5},  {"upl", 6}, {"ifbsl", 7}, {"ifbat", 8}};

// Read only: the words sit in the alias list so that nothing writes them.
constexpr ConfigWord kInterfaceTypes[] = {{"FOURWIRE", 50}, {"TELEPHONE", 51}, {"RADIO", 52}};

constexpr const char* kReservedSectionNames[] = {
    cfgkey::kFileInformation, cfgkey::kFileInfoOld,      cfgkey::kSystemSettings,   cfgkey::kSystemSettingsOld,
    cfgkey::kUserInterfaceSettings, cfgkey::kClientDefaults, cfgkey::kClientDefaultsOld, cfgkey::kSystemOld,
    cfgkey::kClientListOld,   cfgkey::kPartyLinesOld,    cfgkey::kGroupsOld,        cfgkey::kEndOfFile};

}  // namespace

const ConfigWordTable kSystemTypeWords = Table(kSystemTypes);
// The aliases go second; with the arguments swapped, the older words would be the ones written.
const ConfigWordTable kClientTypeWords = Table(kClientTypes, kClientTypeAliases);
const ConfigWordTable kSelectorRestrictionWords = Table(kRestrictions);
const ConfigWordTable kRtsAlphaFunctionWords = Table(kRtsAlphaFunctions, kRtsAlphaFunctionAliases);
const ConfigWordTable kOverseerPrivilegeWords = Table(kPrivileges);
const ConfigWordTable kEncryptionMethodWords = Table(kEncryptionMethods);
const ConfigWordTable kSipInboundActivationWords = Table(kSipInbound);
const ConfigWordTable kSipOutboundActivationWords = Table(kSipOutbound);
const ConfigWordTable kSipDeactivationWords = Table(kSipDeactivation);
const ConfigWordTable kRtpKeepAliveMethodWords = Table(kRtpKeepAlive);
const ConfigWordTable kRtspStreamingMethodWords = Table(kRtspMethods);
const ConfigWordTable kSelectorActivationWords = Table(kActivations);
const ConfigWordTable kFailbackTypeWords = Table(kFailbackTypes);
const ConfigWordTable kSelectorKeyWords = Table(kSelectorKeys);
const ConfigWordTable kSelectorOptionWords = Table(kSelectorOptions);
const ConfigWordTable kLayoutReferenceWords = Table(kLayoutReferences);
const ConfigWordTable kRtsResourceWords = Table(kRtsResources);
// Built by hand because the word list is empty: FindWord reads FOURWIRE as 50, the number of
// PTX_FOUR_WIRE_INTERFACE, while WordOf finds nothing to write.
const ConfigWordTable kInterfaceTypeWords = {std::span<const ConfigWord>(), std::span<const ConfigWord>(kInterfaceTypes)};

// Gives null for a number without a word, and aliases are not consulted. Callers that put the
// result straight into text use WordOrInvalid instead, or check for null.
const char* WordOf(const ConfigWordTable& table, int value) {
  for (const ConfigWord& entry : table.words) {
    if (entry.value == value) return entry.word;
  }
  return nullptr;
}

const char* WordOrInvalid(const ConfigWordTable& table, int value) {
  const char* word = WordOf(table, value);
  return word ? word : kInvalidWord;
}

// Current words are tried before aliases, so an alias that repeats a current word would have no
// effect. value stays unchanged when neither list matches.
bool FindWord(const ConfigWordTable& table, std::string_view word, int& value) {
  return FindIn(table.words, word, value) || FindIn(table.readAliases, word, value);
}

// Takes words as they stand in the decoded file, so they need no narrowing first.
bool FindWord(const ConfigWordTable& table, std::u16string_view word, int& value) {
  return FindIn(table.words, word, value) || FindIn(table.readAliases, word, value);
}

// Case matters and blanks count, so "on" and "ON " both differ from "ON". The cast keeps a char of
// 0x80 or above from turning negative in the comparison.
bool EqualsAscii(std::u16string_view text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

// capacity includes the terminator, so a buffer of 64 takes at most 63 characters; length leaves
// it out. On false length is unchanged, but out may already hold the characters before the first
// non-ASCII one. Empty text succeeds with length 0.
bool NarrowAscii(std::u16string_view text, char* out, std::size_t capacity, std::size_t& length) {
  if (capacity == 0 || text.size() >= capacity) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return false;
    out[i] = static_cast<char>(text[i]);
  }
  out[text.size()] = '\0';
  length = text.size();
  return true;
}

// The span views a constant array that lives as long as the program, so callers may keep it; its
// size follows the array when a name is added.
std::span<const char* const> ReservedSectionNames() {
  return {kReservedSectionNames, std::size(kReservedSectionNames)};
}

}  // namespace orun
