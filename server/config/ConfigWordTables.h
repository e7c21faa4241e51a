#pragma once
// The word tables of SystemConfiguration.txt. One table per kind of word
// serves both directions: the writer takes the word of a value, the reader
// the value of a word (exact match, case matters), including the older
// spellings that are read but never written.
#include <cstddef>
#include <span>
#include <string_view>

namespace orun {

struct ConfigWord {
  const char* word;
  int value;
};

struct ConfigWordTable {
  std::span<const ConfigWord> words;        // written and read
  std::span<const ConfigWord> readAliases;  // read only
};

// Written for a value that has no word in its table.
inline constexpr char kInvalidWord[] = "INVALID";

// The word of a value; nullptr when the table has none.
const char* WordOf(const ConfigWordTable& table, int value);
// The word of a value, or "INVALID".
const char* WordOrInvalid(const ConfigWordTable& table, int value);
// The value of a word (written words first, then aliases); false when unknown.
bool FindWord(const ConfigWordTable& table, std::string_view word, int& value);
bool FindWord(const ConfigWordTable& table, std::u16string_view word, int& value);

// True when text holds exactly the ASCII characters of ascii.
bool EqualsAscii(std::u16string_view text, std::string_view ascii);
// Copies text into out as ASCII when every unit is below 0x80 and it fits
// (out keeps a terminator); false otherwise. No allocation.
bool NarrowAscii(std::u16string_view text, char* out, std::size_t capacity, std::size_t& length);

// Per key (see ConfigFileKeys.h).
extern const ConfigWordTable kSystemTypeWords;            // SYSTEM_TYPE: PELLITON, TELEX, DELEC
extern const ConfigWordTable kClientTypeWords;            // LABEL_TYPE (client type codes)
extern const ConfigWordTable kSelectorRestrictionWords;   // SELECTOR_ASSIGNMENT_RESTRICTION: bit numbers 0..3
extern const ConfigWordTable kRtsAlphaFunctionWords;      // RTS_ALPHA_FUNCTION_TYPE
extern const ConfigWordTable kOverseerPrivilegeWords;     // OVERSEER_PRIVILEGES
extern const ConfigWordTable kEncryptionMethodWords;      // AUDIO_ENCRYPTION_METHOD
extern const ConfigWordTable kSipInboundActivationWords;  // SIP_INBOUND_SESSION_ACTIVATION
extern const ConfigWordTable kSipOutboundActivationWords; // SIP_OUTBOUND_SESSION_ACTIVATION
extern const ConfigWordTable kSipDeactivationWords;       // both SIP_..._SESSION_DEACTIVATION keys
extern const ConfigWordTable kRtpKeepAliveMethodWords;    // RTP_KEEP_ALIVE_METHOD
extern const ConfigWordTable kRtspStreamingMethodWords;   // RTSP_STREAMING_METHOD
extern const ConfigWordTable kSelectorActivationWords;    // SELECTOR_ACTIVATION
extern const ConfigWordTable kFailbackTypeWords;          // FAILOVER_AUTOMATIC_FAILBACK_TYPE
extern const ConfigWordTable kSelectorKeyWords;           // SELECTOR_TALK 1, SELECTOR_LISTEN 2, SELECTOR 3
extern const ConfigWordTable kSelectorOptionWords;        // selector-line options: entry flag masks
extern const ConfigWordTable kLayoutReferenceWords;       // pseudo references of layout entries
extern const ConfigWordTable kRtsResourceWords;           // the resource words of "_t.%d.%s.%d_"
extern const ConfigWordTable kInterfaceTypeWords;         // older INTERFACE_TYPE: read only, client types 50..52

// Selector-line options recognised as prefixes, without regard to case.
inline constexpr char kHotKeyOptionPrefix[] = "HOT_KEY=";
inline constexpr char kReceiveGainOptionPrefix[] = "RECEIVE_GAIN=";
// The entry's own receive level step (-8..7), written when not 0.
inline constexpr char kRxGainStepOptionPrefix[] = "AUDIO_RX_LEVEL_GAIN_STEP=";
// The pseudo reference that marks the split position; it makes no entry.
inline constexpr char kSplitScreenReference[] = "_split.screen_";

// Section names a label reference must never take: every section name the
// reader treats specially, "EOF" included.
std::span<const char* const> ReservedSectionNames();

}  // namespace orun
