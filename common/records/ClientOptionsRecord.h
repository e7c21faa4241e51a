/*
 * Lays three packed structs over the same 550 bytes, so a write through one layout changes what
 * the others would read. Nothing in the slot tells which layout applies; code has to know the
 * client type before it touches a field. The enums name the bits and values of single bytes, the
 * nibble helpers split the two SIP activation bytes, and the assertions at the end stop the build
 * when a field moves.
 */
#pragma once
// The client options slot: 550 bytes read in one of three layouts chosen by
// the client type of the client's label (SIP 100-149, RTSP 150, panel for
// every other type). It travels and is stored unchanged.
#include <cstddef>
#include <cstdint>

#include "common/records/RecordFields.h"

namespace orun {

#pragma pack(push, 1)

// The number in a reserved field's name is its byte offset, and its length carries the layout to
// the next used field: reserved28 covers 28 + 172 = 200, where geoFlags starts.
struct tagPanelClientOptions {
  std::uint8_t administratorPrivileges;  // ADMINISTRATOR_PRIVELEGES
  // One byte cannot hold the full range of voiceActivityDetectionTimeMs at offset 22: a time of
  // 400 ms stands there as 400 and here as 255.
  std::uint8_t voiceActivityTimeShort;   // VOICE_ACTIVITY_DETECTION_TIME_IN_MS capped at 255
  std::uint8_t flags2;                   // PanelFlags2
  std::uint8_t hideDisabledSelectors;    // HIDE_DISABLED_SELECTORS
  std::uint8_t hideSelectorLegends;      // HIDE_SELECTOR_LEGENDS
  std::uint8_t autoAnswerRingCount;      // AUTO_ANSWER_RING_COUNT
  std::uint8_t flags6;                   // PanelFlags6
  std::uint8_t flags7;                   // PanelFlags7
  std::uint16_t restoreTalkTimeAfterDisconnect;    // RESTORE_TALK_TIME_AFTER_DISCONNECT
  std::uint16_t restoreListenTimeAfterDisconnect;  // RESTORE_LISTEN_TIME_AFTER_DISCONNECT
  std::uint8_t flags12;                  // PanelFlags12
  std::uint8_t reserved13;
  // The dial pad button is number 2, so its mask is 1 << 2 = 0x0004; all seven buttons together
  // give 0x007F.
  std::uint16_t buttons;                 // bit n enables PanelButton n
  std::uint8_t reserved16[5];
  std::uint8_t rtspStreamingMethod;      // RTSP_STREAMING_METHOD
  std::uint16_t voiceActivityDetectionTimeMs;      // VOICE_ACTIVITY_DETECTION_TIME_IN_MS
  std::uint16_t voiceActivityDetectionOffDelayMs;  // VOICE_ACTIVITY_DETECTION_OFF_DELAY_TIME_IN_MS
  std::uint16_t connectionTimeoutMs;     // CONNECTION_TIMEOUT_IN_MS
  std::uint8_t reserved28[172];
  std::uint8_t geoFlags;                 // bit 0 GEO_MAPPING_DISABLE
  // Held as raw bytes at odd offset 201, so copy the 8 bytes into a double, for instance with
  // memcpy, instead of casting the address.
  std::uint8_t geoMappingLatitude[8];    // GEO_MAPPING_LATITUDE, IEEE double
  std::uint8_t geoMappingLongitude[8];   // GEO_MAPPING_LONGITUDE, IEEE double
  std::uint8_t reserved217[333];
};

// Packing puts many of the wider fields at odd offsets, such as the port at 1 and the address at
// 3. Use them through the struct; an ordinary pointer or reference to such a field would be
// misaligned.
struct tagSipClientOptions {
  std::uint8_t reserved0;
  std::uint16_t sipServerPort;           // IP_PORT_FOR_SIP_SERVER
  std::uint32_t sipServerAddress;        // IP_ADDRESS_FOR_SIP_SERVER
  char internalUserNamePrefix;           // INTERNAL_SIP_CLIENT_USER_NAME_PREFIX
  // 0x12 means low nibble 2, activation on the talk selector, and high nibble 1, deactivation on
  // forced disconnect.
  std::uint8_t inboundActivation;        // low 4 bits activation, high 4 bits deactivation
  std::uint8_t outboundActivation;       // low 4 bits activation, high 4 bits deactivation
  std::uint8_t flags;                    // SipFlags
  char autoDialSequence[26];             // SIP_AUTOMATIC_DIAL_SEQUENCE
  std::uint16_t stunServerPort;          // IP_PORT_FOR_STUN_SERVER
  std::uint32_t stunServerAddress;       // IP_ADDRESS_FOR_STUN_SERVER
  std::uint16_t voiceActivityDetectionTimeMs;      // VOICE_ACTIVITY_DETECTION_TIME_IN_MS
  std::uint16_t voiceActivityDetectionOffDelayMs;  // VOICE_ACTIVITY_DETECTION_OFF_DELAY_TIME_IN_MS
  WideTextBytes<21> ringToneFileName;    // RING_TONE_FILE_NAME (odd offset)
  WideTextBytes<21> answerSoundFileName; // ANSWER_SOUND_FILE_NAME (odd offset)
  std::uint16_t autoAnswerDelayMs;       // AUTO_ANSWER_DELAY_TIME_IN_MS
  std::uint16_t registrationExpirationSeconds;  // SIP_REGISTRATION_EXPIRATION_TIME_IN_SECONDS
  std::uint16_t sessionExpirationSeconds;       // SIP_SESSION_EXPIRATION_TIME_IN_SECONDS
  std::uint16_t rtpTimeoutSeconds;       // RTP_TIMEOUT_IN_SECONDS
  std::uint8_t rtpKeepAliveMethod;       // RTP_KEEP_ALIVE_METHOD: 0 none, 1 unknown payload type
  std::uint8_t rtpKeepAlivePayloadType;  // RTP_KEEP_ALIVE_PAYLOAD_TYPE
  // Ends at 141 + 109 = 250, exactly the size used for panel and RTSP slots. The target, access
  // code and digit fields that follow therefore need the full SIP size to travel.
  std::uint8_t reserved141[109];
  char targetUserName[41];               // SIP_TARGET_USER_NAME
  char targetPrimaryHost[41];            // SIP_TARGET_PRIMARY_HOST
  char targetSecondaryHost[41];          // SIP_TARGET_SECONDARY_HOST
  char autoAnswerAccessCode[11];         // AUTO_ANSWER_ACCESS_CODE
  char digitOnActivation;                // DIGIT_TO_SEND_ON_INTERFACE_ACTIVATION; 0 = none
  char digitOnDeactivation;              // DIGIT_TO_SEND_ON_INTERFACE_DEACTIVATION; 0 = none
  std::uint8_t reserved386[164];
};

// The used fields end at byte 64, well inside the 250 bytes that travel for this layout.
struct tagRtspClientOptions {
  std::uint8_t streamingMethod;          // RTSP_STREAMING_METHOD
  std::uint16_t rtspOverHttpPort;        // IP_PORT_FOR_RTSP_AND_RTP_OVER_HTTP; 0 means 8080
  char rtspUri[61];                      // RTSP_URI
  std::uint8_t reserved64[486];
};

// The bytes member spans the whole slot, so it can be copied or stored without knowing which
// layout it holds.
struct tagClientOptions {
  union {
    tagPanelClientOptions panel;
    tagSipClientOptions sip;
    tagRtspClientOptions rtsp;
    std::uint8_t bytes[550];
  };
};

#pragma pack(pop)

// Used sizes: what travels of a slot.
constexpr std::size_t kClientOptionsSlotBytes = 550;
// The last used panel field, the longitude, ends at 217, so 33 spare bytes remain before this
// limit. A new panel field placed beyond 250 would not travel.
constexpr std::size_t kPanelClientOptionsBytes = 250;  // panel and RTSP layouts
constexpr std::size_t kSipClientOptionsBytes = 550;
// The panel fields up to connectionTimeoutMs end at 28 and fit in the first 100 bytes. geoFlags at
// 200 does not, but its copy in flags2 at offset 2 does.
constexpr std::size_t kLegacyClientOptionsBytes = 100;  // clients older than 4.0.0

// These are masks to combine in one byte. The two copies are separate storage from the buttons
// word and geoFlags, so code that changes an original has to set its copy as well.
enum PanelFlags2 : std::uint8_t {
  kShowVoiceActivityIndication = 0x01,
  kShowVoiceActivityIndicationOnListensOnly = 0x02,
  kRingToneDisable = 0x04,
  kPartyLineAssignmentButtonCopy = 0x08,  // copy of button 0
  kAutomaticPageSwitchOnCallNotification = 0x10,
  kGeoMappingDisableCopy = 0x40,          // copy of GEO_MAPPING_DISABLE for panels
};

// Bit 0x10 has no name here; change single bits and leave the rest of the byte as it was, since
// the slot is carried unchanged.
enum PanelFlags6 : std::uint8_t {
  kSplitSelectorCenterZone = 0x01,
  kAlwaysRestoreTalksOnReconnect = 0x02,
  kAlwaysRestoreListensOnReconnect = 0x04,
  kActivateTalkSelectorOnCallNotification = 0x08,
  kAssignTalkSelectorOnCallNotification = 0x20,
};

enum PanelFlags7 : std::uint8_t {
  kPlayClientConnectionSounds = 0x01,
  kPlayBatteryStatusMessages = 0x02,
  kPlaySelectorActivationMessages = 0x04,
};

enum PanelFlags12 : std::uint8_t {
  kRestartInBackground = 0x01,
  kOperateAsBeltpack = 0x02,
  kDisableIntegratedMicrophoneAndSpeaker = 0x04,
};

// The copy of this setting in flags2 uses 0x40, so the two masks cannot be exchanged.
constexpr std::uint8_t kGeoMappingDisable = 0x01;  // bit 0 of geoFlags

// These are bit numbers for the buttons word, not masks, and must be shifted before use.
// kPanelButtonCount is the limit for loops and not a button.
enum PanelButton : int {
  kPartyLineAssignmentButton = 0,
  kSelectorVolumeAdjustmentButtons = 1,
  kDialPadButton = 2,
  kSelectorAssignmentButton = 3,
  kRevealHiddenSelectorsButton = 4,
  kGeoMappingButton = 5,
  kSelectorRelocationButton = 6,
  kPanelButtonCount = 7,
};

// Masks again: sending SDP with the invite and using RTP packets for voice detection together give
// 0x01 | 0x08 = 0x09.
enum SipFlags : std::uint8_t {
  kSipSendSdpWithInviteRequest = 0x01,
  kSipUseSdpForRtpDestination = 0x02,
  kSipUsePhoneNumberAsCallerId = 0x04,
  kSipUseRtpPacketsForVoiceActivityDetection = 0x08,
  kUse16KhzForG722Timestamp = 0x10,
};

// These are plain values to compare for equality, not bits: 2 does not combine with 1. Both the
// panel layout (offset 21) and the RTSP layout (offset 0) have a byte for the method.
enum RtspStreamingMethod : std::uint8_t {
  kRtspWithRtpOverRtsp = 0,
  kRtspWithRtpOverUdp = 1,
  kRtspAndRtpOverHttp = 2,
};

// SIP session activation: inbound low nibble 0 disabled, 1 on call received,
// 2 on talk selector; outbound low nibble 0 disabled, 1 on registration,
// 2 on talk selector; high nibbles: 0 disabled, 1 on forced disconnect,
// 2 on talk selector deactivation.
inline std::uint8_t LowNibble(std::uint8_t byte) { return byte & 0x0F; }
// The byte is unsigned, so the shift brings in zeros and the result is 0..15 without a mask.
inline std::uint8_t HighNibble(std::uint8_t byte) { return byte >> 4; }
// Replaces only the activation half: 0x21 with v = 2 becomes 0x22. Bits of v above the low four
// are dropped, so they cannot spill into the other half.
inline void SetLowNibble(std::uint8_t& byte, std::uint8_t v) {
  byte = static_cast<std::uint8_t>((byte & 0xF0) | (v & 0x0F));
}
// Replaces only the deactivation half: 0x12 with v = 2 becomes 0x22. Masking v before the shift
// keeps it to four bits.
inline void SetHighNibble(std::uint8_t& byte, std::uint8_t v) {
  byte = static_cast<std::uint8_t>((byte & 0x0F) | ((v & 0x0F) << 4));
}

// A field added to a layout has to take its bytes from a reserved array, or the size no longer
// comes to 550.
static_assert(sizeof(tagPanelClientOptions) == kClientOptionsSlotBytes);
static_assert(sizeof(tagSipClientOptions) == kClientOptionsSlotBytes);
static_assert(sizeof(tagRtspClientOptions) == kClientOptionsSlotBytes);
static_assert(sizeof(tagClientOptions) == kClientOptionsSlotBytes);

// The size checks alone would miss two fields changing places or one growing at the cost of a
// reserved array; the offsets catch that.
static_assert(offsetof(tagPanelClientOptions, voiceActivityTimeShort) == 1);
static_assert(offsetof(tagPanelClientOptions, flags2) == 2);
static_assert(offsetof(tagPanelClientOptions, hideDisabledSelectors) == 3);
static_assert(offsetof(tagPanelClientOptions, hideSelectorLegends) == 4);
static_assert(offsetof(tagPanelClientOptions, autoAnswerRingCount) == 5);
static_assert(offsetof(tagPanelClientOptions, flags6) == 6);
static_assert(offsetof(tagPanelClientOptions, flags7) == 7);
static_assert(offsetof(tagPanelClientOptions, restoreTalkTimeAfterDisconnect) == 8);
static_assert(offsetof(tagPanelClientOptions, restoreListenTimeAfterDisconnect) == 10);
static_assert(offsetof(tagPanelClientOptions, flags12) == 12);
static_assert(offsetof(tagPanelClientOptions, buttons) == 14);
static_assert(offsetof(tagPanelClientOptions, rtspStreamingMethod) == 21);
static_assert(offsetof(tagPanelClientOptions, voiceActivityDetectionTimeMs) == 22);
static_assert(offsetof(tagPanelClientOptions, voiceActivityDetectionOffDelayMs) == 24);
static_assert(offsetof(tagPanelClientOptions, connectionTimeoutMs) == 26);
static_assert(offsetof(tagPanelClientOptions, geoFlags) == 200);
static_assert(offsetof(tagPanelClientOptions, geoMappingLatitude) == 201);
static_assert(offsetof(tagPanelClientOptions, geoMappingLongitude) == 209);
// Confirms that the longitude fills 209 to 216 and so takes 8 bytes.
static_assert(offsetof(tagPanelClientOptions, reserved217) == 217);

static_assert(offsetof(tagSipClientOptions, sipServerPort) == 1);
static_assert(offsetof(tagSipClientOptions, sipServerAddress) == 3);
static_assert(offsetof(tagSipClientOptions, internalUserNamePrefix) == 7);
static_assert(offsetof(tagSipClientOptions, inboundActivation) == 8);
static_assert(offsetof(tagSipClientOptions, outboundActivation) == 9);
static_assert(offsetof(tagSipClientOptions, flags) == 10);
static_assert(offsetof(tagSipClientOptions, autoDialSequence) == 11);
static_assert(offsetof(tagSipClientOptions, stunServerPort) == 37);
static_assert(offsetof(tagSipClientOptions, stunServerAddress) == 39);
static_assert(offsetof(tagSipClientOptions, voiceActivityDetectionTimeMs) == 43);
static_assert(offsetof(tagSipClientOptions, voiceActivityDetectionOffDelayMs) == 45);
// The steps from 47 to 89 and on to 131 hold WideTextBytes<21> to 42 bytes, two for each of 21
// characters.
static_assert(offsetof(tagSipClientOptions, ringToneFileName) == 47);
static_assert(offsetof(tagSipClientOptions, answerSoundFileName) == 89);
static_assert(offsetof(tagSipClientOptions, autoAnswerDelayMs) == 131);
static_assert(offsetof(tagSipClientOptions, registrationExpirationSeconds) == 133);
static_assert(offsetof(tagSipClientOptions, sessionExpirationSeconds) == 135);
static_assert(offsetof(tagSipClientOptions, rtpTimeoutSeconds) == 137);
static_assert(offsetof(tagSipClientOptions, rtpKeepAliveMethod) == 139);
static_assert(offsetof(tagSipClientOptions, rtpKeepAlivePayloadType) == 140);
// From here the text fields follow without gaps: 250 + 41 = 291, then 332, 373, and 373 + 11 =
// 384.
static_assert(offsetof(tagSipClientOptions, targetUserName) == 250);
static_assert(offsetof(tagSipClientOptions, targetPrimaryHost) == 291);
static_assert(offsetof(tagSipClientOptions, targetSecondaryHost) == 332);
static_assert(offsetof(tagSipClientOptions, autoAnswerAccessCode) == 373);
static_assert(offsetof(tagSipClientOptions, digitOnActivation) == 384);
static_assert(offsetof(tagSipClientOptions, digitOnDeactivation) == 385);

static_assert(offsetof(tagRtspClientOptions, rtspOverHttpPort) == 1);
static_assert(offsetof(tagRtspClientOptions, rtspUri) == 3);
// 3 + 61 = 64, so changing the length of rtspUri fails here.
static_assert(offsetof(tagRtspClientOptions, reserved64) == 64);

}  // namespace orun
