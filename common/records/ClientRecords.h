#pragma once
// Per-client configuration records: credentials, audio settings, selector
// assignments and selector volume gains. They travel and are stored
// unchanged; a receiver copies the bytes it gets into its own record.
#include <cstddef>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"

namespace orun {

#pragma pack(push, 1)

// One per client, plus the master administrator (index -1).
struct tagClientCredentials {
  std::int16_t index;           // client index 0..999; -1 master administrator
  char16_t loginName[21];       // LOGIN_NAME
  char16_t loginPassword[21];   // LOGIN_PASSWORD (plain, or enciphered with domain authentication)
};

// One per client, plus the default record new clients copy.
struct tagAudioSettings {
  std::uint8_t codec;                     // AUDIO_CODEC
  std::uint8_t speakerDimReductionStep;   // SPEAKER_DIM_REDUCTION_STEP
  std::uint16_t encodeSampleRateHz;       // AUDIO_ENCODE_SAMPLE_RATE_IN_HZ
  std::uint8_t inputLevelGainStep;        // AUDIO_INPUT_LEVEL_GAIN_STEP
  std::uint8_t outputLevelGainStep;       // AUDIO_OUTPUT_LEVEL_GAIN_STEP
  std::uint16_t silenceSuppressionTimeMs; // SILENCE_SUPPRESSION_TIME_IN_MS
  std::uint8_t packetResequencerDepth;    // AUDIO_PACKET_RESEQUENCER_DEPTH
  std::uint8_t reserved9;
  std::uint16_t spare10;                  // no key; 360, carried unchanged
  std::uint8_t reserved12;
  std::uint8_t framesPerPacket;           // AUDIO_FRAMES_PER_PACKET
  std::uint8_t agcEnable;                 // AUDIO_AGC_ENABLE
  std::uint8_t reserved15;
  std::uint16_t agcThreshold;             // AUDIO_AGC_THRESHOLD
  std::uint8_t encodingComplexity;        // AUDIO_ENCODING_COMPLEXITY
  std::uint8_t variableBitRate;           // AUDIO_VARIABLE_BIT_RATE
  std::uint16_t jitterBufferSizeMs;       // AUDIO_JITTER_BUFFER_SIZE_IN_MS
  std::uint16_t spare22;                  // no key; 200, carried unchanged
  std::uint8_t echoCancellation;          // AUDIO_ECHO_CANCELLATION
  std::uint8_t reserved25;
  std::uint16_t echoCancellationTailLength;  // AUDIO_ECHO_CANCELLATION_TAIL_LENGTH
  std::uint8_t encodingQuality;           // AUDIO_ENCODING_QUALITY
  std::uint8_t reserved29;
  std::uint16_t captureBufferSizeMs;      // AUDIO_CAPTURE_BUFFER_SIZE_IN_MS
  std::uint16_t rtpAudioPort;             // IP_PORT_FOR_RTP_AUDIO; 0 = none yet
  std::uint8_t flags;                     // AudioSettingsFlags
  std::uint8_t encryptionMethod;          // AUDIO_ENCRYPTION_METHOD
  std::uint8_t reserved36[14];
};

enum AudioSettingsFlags : std::uint8_t {
  kJitterBufferSizeAutomatic = 0x02,  // AUDIO_JITTER_BUFFER_SIZE_AUTOMATIC
};

enum AudioEncryptionMethod : std::uint8_t {
  kNoEncryption = 0,
  kAesFixed128BitKey = 1,
  kAesFixed256BitKey = 2,
};

// One selector key or layout entry.
struct tagSelectorAssignment {
  std::int16_t labelId;     // -1 for a layout entry
  std::uint8_t type;        // SelectorType (key) or SelectorLayout (labelId -1)
  std::uint8_t flags;       // SelectorEntryFlags
  std::uint16_t hotkey;     // HOTKEY; 0 = none
  std::uint8_t rxGainStep;  // low 4 bits: signed step -8..7; high 4 bits reserved
  std::uint8_t reserved7[3];

  // AUDIO_RX_LEVEL_GAIN_STEP: the low nibble read as a signed 4-bit value.
  int GetRxGainStep() const { return (rxGainStep & 0x08) ? (rxGainStep & 0x0F) - 16 : (rxGainStep & 0x0F); }
  void SetRxGainStep(int step) {
    rxGainStep = static_cast<std::uint8_t>((rxGainStep & 0xF0) | (static_cast<unsigned>(step) & 0x0F));
  }
};

// Key types are tested as a mask: a talk search matches 1 and 3, a listen search 2 and 3.
enum SelectorType : std::uint8_t {
  kSelectorTalk = 1,
  kSelectorListen = 2,
  kSelectorTalkListen = 3,
};

enum SelectorLayout : std::uint8_t {
  kLayoutSpacer = 0,
  kLayoutRowBreak = 1,
  kLayoutPageBreak = 2,
  kLayoutCallNotification = 4,
};

enum SelectorEntryFlags : std::uint8_t {
  kEntryLatchDisable = 0x01,
  kEntryIfbDestination = 0x02,
  kEntryIsoDestination = 0x04,
  kEntryNoSpeakerDim = 0x08,
  kEntryAlwaysOnVisible = 0x10,
  kEntryAlwaysOnInvisible = 0x20,
};

enum SelectorActivationEvent : std::uint8_t {
  kOnThisClientConnect = 0,
  kOnOtherClientDisconnect = 1,
  kOnVoiceActivityDetection = 2,
  kOnLogicInputActivation = 3,
  kOnDtmfToneDetection = 4,
};

// A client's selector keys; only the header and the used entries travel.
struct tagSelectorAssignments {
  std::uint8_t activationEvent;     // SELECTOR_ACTIVATION event
  std::uint8_t reserved1;
  std::int16_t activationLabel;     // SELECTOR_ACTIVATION label; -1 = none
  std::uint8_t flags;               // bit 0 DEFAULT_SELECTOR_ASSIGNMENTS_TO_LATCH_DISABLE
  std::uint8_t reserved5[17];
  std::uint16_t splitScreenPosition;  // entry before which the split marker stands; 0 = none
  std::int16_t selectorCount;       // 0..1100
  std::int16_t selectorsPerRow;     // SELECTORS_PER_ROW
  tagSelectorAssignment entries[kMaxSelectors];
};

constexpr std::uint8_t kDefaultSelectorAssignmentsToLatchDisable = 0x01;
constexpr std::size_t kSelectorHeaderBytes = 28;
constexpr std::size_t kSelectorEntryBytes = 10;

// 28 + 10 x count bytes; a count outside 0..1100 is taken as 0 so a damaged
// record never sends more than it holds.
inline std::size_t SelectorAssignmentsUsedSize(const tagSelectorAssignments& block) {
  const int count = block.selectorCount;
  return kSelectorHeaderBytes + kSelectorEntryBytes * ((count >= 0 && count <= kMaxSelectors) ? count : 0);
}

struct tagSelectorVolumeGain {
  std::int16_t labelId;   // -1 when empty
  std::int16_t gainStep;  // 0 when empty
};

// A client's per-selector volume steps; 2 + 4 x count bytes are used.
struct tagSelectorVolumeGains {
  std::int16_t count;  // 0..20
  tagSelectorVolumeGain entries[kMaxSelectorVolumeGains];
};

#pragma pack(pop)

static_assert(sizeof(tagClientCredentials) == 86);
static_assert(offsetof(tagClientCredentials, loginName) == 2);
static_assert(offsetof(tagClientCredentials, loginPassword) == 44);

static_assert(sizeof(tagAudioSettings) == 50);
static_assert(offsetof(tagAudioSettings, speakerDimReductionStep) == 1);
static_assert(offsetof(tagAudioSettings, encodeSampleRateHz) == 2);
static_assert(offsetof(tagAudioSettings, inputLevelGainStep) == 4);
static_assert(offsetof(tagAudioSettings, outputLevelGainStep) == 5);
static_assert(offsetof(tagAudioSettings, silenceSuppressionTimeMs) == 6);
static_assert(offsetof(tagAudioSettings, packetResequencerDepth) == 8);
static_assert(offsetof(tagAudioSettings, spare10) == 10);
static_assert(offsetof(tagAudioSettings, framesPerPacket) == 13);
static_assert(offsetof(tagAudioSettings, agcEnable) == 14);
static_assert(offsetof(tagAudioSettings, agcThreshold) == 16);
static_assert(offsetof(tagAudioSettings, encodingComplexity) == 18);
static_assert(offsetof(tagAudioSettings, variableBitRate) == 19);
static_assert(offsetof(tagAudioSettings, jitterBufferSizeMs) == 20);
static_assert(offsetof(tagAudioSettings, spare22) == 22);
static_assert(offsetof(tagAudioSettings, echoCancellation) == 24);
static_assert(offsetof(tagAudioSettings, echoCancellationTailLength) == 26);
static_assert(offsetof(tagAudioSettings, encodingQuality) == 28);
static_assert(offsetof(tagAudioSettings, captureBufferSizeMs) == 30);
static_assert(offsetof(tagAudioSettings, rtpAudioPort) == 32);
static_assert(offsetof(tagAudioSettings, flags) == 34);
static_assert(offsetof(tagAudioSettings, encryptionMethod) == 35);

static_assert(sizeof(tagSelectorAssignment) == kSelectorEntryBytes);
static_assert(offsetof(tagSelectorAssignment, type) == 2);
static_assert(offsetof(tagSelectorAssignment, flags) == 3);
static_assert(offsetof(tagSelectorAssignment, hotkey) == 4);
static_assert(offsetof(tagSelectorAssignment, rxGainStep) == 6);

static_assert(sizeof(tagSelectorAssignments) == 11028);
static_assert(offsetof(tagSelectorAssignments, activationLabel) == 2);
static_assert(offsetof(tagSelectorAssignments, flags) == 4);
static_assert(offsetof(tagSelectorAssignments, splitScreenPosition) == 22);
static_assert(offsetof(tagSelectorAssignments, selectorCount) == 24);
static_assert(offsetof(tagSelectorAssignments, selectorsPerRow) == 26);
static_assert(offsetof(tagSelectorAssignments, entries) == kSelectorHeaderBytes);

static_assert(sizeof(tagSelectorVolumeGains) == 82);
static_assert(offsetof(tagSelectorVolumeGains, entries) == 2);

}  // namespace orun
