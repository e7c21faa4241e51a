#pragma once
// Payload layouts of the control messages (ids in MessageCatalogue.h). All
// fields little-endian, offsets from the start of the payload; wide text is
// UTF-16 with a fixed number of characters (a full field has no 0). Bytes
// called reserved are not read by receivers; every sender zeroes them (a
// value-initialised struct, `T payload{};`, does). Configuration records
// travel unchanged: their layouts are in the record headers.
#include <cstddef>
#include <cstdint>

namespace orun {

#pragma pack(push, 1)

// 0 APPLICATION_ID and 1 APPLICATION_COMPATIBILITY_REQUEST.
struct ApplicationIdentityPayload {
  std::uint32_t applicationId;
  std::uint32_t packedVersion;
};

// 2 APPLICATION_COMPATIBILITY_RESPONSE, to requesters of 2.3 and later.
struct CompatibilityResponsePayload {
  std::uint32_t applicationId;  // the responder's
  std::uint32_t packedVersion;  // the responder's
  std::uint8_t compatible;      // 1 / 0
  std::uint8_t updateAvailable;  // 1 / 0
  std::uint8_t reserved[2];
};

// 2 APPLICATION_COMPATIBILITY_RESPONSE, to requesters older than 2.3.
struct LegacyCompatibilityResponsePayload {
  std::uint8_t compatible;
  std::uint8_t updateAvailable;
};

// 3 APPLICATION_INFO_REQUEST.
struct ApplicationInfoRequestPayload {
  std::uint32_t applicationId;
};

// 4 APPLICATION_INFO_RESPONSE.
struct ApplicationInfoResponsePayload {
  std::uint32_t packedVersion;  // of the package; 0 when none
  std::uint32_t totalBytes;     // all component files
  std::uint16_t fileCount;
  std::uint8_t prompt;
  std::uint8_t reserved;
};

// 5 APPLICATION_COMPONENT_INFO_REQUEST and 7 APPLICATION_COMPONENT_DATA_REQUEST.
struct ApplicationComponentRequestPayload {
  std::uint32_t applicationId;
  std::uint16_t componentIndex;
  std::uint16_t blockNumber;  // 0 in a component info request
};

// 6 APPLICATION_COMPONENT_INFO_RESPONSE.
struct ApplicationComponentInfoResponsePayload {
  std::uint8_t reserved0[2];
  char16_t fileName[100];
  std::uint8_t reserved202[2];
  std::uint32_t fileBytes;
  std::uint8_t launch;
  std::uint8_t reserved209[3];
};

// 8 APPLICATION_COMPONENT_DATA_RESPONSE: this head, then dataBytes of data.
struct ApplicationComponentDataHead {
  std::uint16_t blockNumber;  // 0xFFFF: the block could not be read
  std::uint16_t dataBytes;    // at most 16,350
};

// 1000 CLIENT_LOGIN_REQUEST.
struct LoginRequestPayload {
  std::uint8_t clientType;
  std::uint8_t reserved1[3];
  char16_t loginName[20];
  // Plain, or enciphered in place with domain authentication; either way
  // exactly these 40 bytes, never the clock after them.
  char16_t password[20];
  std::int64_t clientTimeSeconds;  // since 1970
  // A peer that sends the login as its first message puts its packed
  // version and application id here; zero from every other client.
  std::uint32_t firstMessageVersion;
  std::uint32_t firstMessageApplicationId;
  std::uint8_t reserved100[8];
};

// 1001 CLIENT_LOGIN_ACCEPTED.
struct LoginAcceptedPayload {
  std::uint32_t serverPackedVersion;  // new form
  std::uint16_t clientIndex;
  std::uint16_t clientType;
  char16_t labelText[21];
  char16_t listenOnlyName[21];
  std::uint8_t reserved92[12];
};

// 1004 CLIENT_STATUS_REPORT, 24-byte form (16, 18, 20, 40 and 48 bytes also arrive).
struct StatusReportPayload {
  std::uint32_t packetsReceived;
  std::uint32_t packetsLost;
  std::uint32_t bytesReceived;  // before decoding
  std::uint32_t bytesSent;      // after encoding
  std::uint8_t systemLoadPercent;
  std::uint8_t processLoadPercent;
  std::uint16_t peakArrivalDeviationMs;
  std::uint16_t jitterBufferMs;
  std::uint8_t batteryLevel;  // 255: no battery
  std::uint8_t batteryState;
};

// What may follow the 24-byte status report: two doubles (the 40-byte form),
// then three u16 values (the 48-byte form). The 16-byte form has no
// processor loads.
struct StatusReportPositionTail {
  double valueAt24;
  double valueAt32;
  std::uint16_t valueAt40;
  std::uint16_t valueAt42;
  std::uint16_t valueAt44;
  std::uint16_t reserved46;
};
inline constexpr std::uint32_t kStatusReportWithoutLoadBytes = 16;
inline constexpr std::uint32_t kStatusReportWithPositionBytes = 40;
inline constexpr std::uint32_t kStatusReportWithLocationBytes = 48;

// 1005 CLIENT_STATUS_RESPONSE.
struct StatusResponsePayload {
  std::uint32_t packetsReceived;
  std::uint32_t packetsLost;
  std::uint16_t peakArrivalDeviationMs;  // only in answer to 24, 40 and 48-byte reports
  std::uint16_t jitterBufferMs;          // likewise
  std::uint8_t reserved12[4];
};

// 1007 CLIENT_LOGIN_REJECTED.
enum class LoginRejectReason : std::uint8_t {
  InvalidCredentials = 1,
  AlreadyLoggedOn = 2,
  IncompatibleSoftware = 3,
  LoginDisabled = 4,
  NameReservedForDevice = 5,
};

// 1008 DISABLE_REQUEST.
struct DisableRequestPayload {
  std::uint16_t labelId;
  std::uint16_t state;  // 1 disable the label's login, 0 enable
};

// 1009 RELEASE_REMOTE_TALK_REQUEST.
struct ReleaseRemoteTalkPayload {
  std::uint16_t clientIndex;  // 0xFFFF: every online panel client
  std::uint16_t labelId;
  std::uint8_t reason;
  std::uint8_t reserved5;
};

// 1011 LABEL_VOICE_ACTIVITY_INDICATION.
struct LabelVoiceActivityPayload {
  std::uint16_t labelId;
  std::uint8_t state;
  std::uint8_t reserved3;
};

// 1012 DIAL_SEQUENCE_REQUEST.
struct DialSequencePayload {
  std::uint16_t destinationLabelId;
  char16_t digits[50];
};

// 1013 DEVICE_STATUS_INDICATION: what a Portlink's line did.
enum class DeviceStatus : std::uint16_t { RingingOn = 0, RingingOff = 1, CallStart = 2, CallEnd = 3 };
struct DeviceStatusPayload {
  std::uint16_t clientIndex;
  std::uint16_t status;
};

// 1014 CALLER_ID_INDICATION: two 8-bit texts.
struct CallerIdPayload {
  char first[21];
  char second[31];
};

// 1018 LOGIC_INPUT_STATE_CHANGE.
struct LogicInputStatePayload {
  std::uint8_t input1;
  std::uint8_t input2;
};

// 1019 SELECTOR_STATUS_INDICATION.
struct SelectorStatusPayload {
  std::uint16_t labelId;
  std::uint16_t reserved2;
  std::uint32_t status;
  std::uint8_t state;
  std::uint8_t reserved9[3];
};

// 2016 CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST.
struct LabelListFilterPayload {
  std::uint8_t systemCategory;
  std::uint8_t systemIndex;
  std::uint8_t labelKind;
  std::uint8_t reserved3[5];
};

// 3005/3006 restore selector, 4000/4001 call notification: one label id.
struct LabelIdPayload {
  std::uint16_t labelId;
};

// 5000-5003 talk and listen requests (a 2-byte form with the u16 id also arrives).
struct TalkListenPayload {
  std::int32_t labelId;  // sign-extended
};

// 5004 CLIENT_USER_INTERFACE_FILE_REQUEST.
struct FileNamePayload {
  char16_t fileName[21];
};

// 5005 CLIENT_USER_INTERFACE_FILE_RESPONSE: this head, then fileBytes of data.
struct UserInterfaceFileHead {
  char16_t fileName[21];
  std::uint8_t reserved42[2];
  std::uint32_t fileBytes;  // 0: not found
};

// 5006 DESKSET_SELECTOR_VOLUME_GAIN.
struct SelectorVolumeGainPayload {
  std::uint16_t labelId;  // 0xFFFF: reset all
  std::int16_t step;      // +1 or -1
};

// 5008 DESKSET_SOUND_RESOURCE_RESPONSE: this head, fileBytes of data, then
// two reserved bytes: payload = fileBytes + 112.
struct SoundResourceHead {
  char16_t fileName[51];
  std::uint8_t reserved102[2];
  std::uint32_t fileBytes;
  std::uint8_t reserved108[2];
};
inline constexpr std::size_t kSoundResourceTailBytes = 2;

// 6024/6025 party-line membership: this head, then count entries.
struct PartyLineMembershipHead {
  std::uint16_t partyLineLabelId;
  std::uint16_t count;
};
struct PartyLineMemberEntry {
  std::uint16_t clientIndex;
  std::uint8_t selectorType;  // 1 talk, 2 listen, 3 talk and listen
  std::uint8_t reserved3[7];
};

#pragma pack(pop)

static_assert(sizeof(StatusReportPayload) == 24);
static_assert(sizeof(StatusReportPayload) + sizeof(StatusReportPositionTail) == kStatusReportWithLocationBytes);
static_assert(sizeof(StatusReportPayload) + offsetof(StatusReportPositionTail, valueAt40) ==
              kStatusReportWithPositionBytes);
static_assert(sizeof(ApplicationIdentityPayload) == 8);
static_assert(offsetof(ApplicationIdentityPayload, packedVersion) == 4);
static_assert(sizeof(CompatibilityResponsePayload) == 12);
static_assert(offsetof(CompatibilityResponsePayload, compatible) == 8);
static_assert(offsetof(CompatibilityResponsePayload, updateAvailable) == 9);
static_assert(sizeof(LegacyCompatibilityResponsePayload) == 2);
static_assert(sizeof(ApplicationInfoRequestPayload) == 4);
static_assert(sizeof(ApplicationInfoResponsePayload) == 12);
static_assert(offsetof(ApplicationInfoResponsePayload, fileCount) == 8);
static_assert(offsetof(ApplicationInfoResponsePayload, prompt) == 10);
static_assert(sizeof(ApplicationComponentRequestPayload) == 8);
static_assert(offsetof(ApplicationComponentRequestPayload, componentIndex) == 4);
static_assert(offsetof(ApplicationComponentRequestPayload, blockNumber) == 6);
static_assert(sizeof(ApplicationComponentInfoResponsePayload) == 212);
static_assert(offsetof(ApplicationComponentInfoResponsePayload, fileName) == 2);
static_assert(offsetof(ApplicationComponentInfoResponsePayload, fileBytes) == 204);
static_assert(offsetof(ApplicationComponentInfoResponsePayload, launch) == 208);
static_assert(sizeof(ApplicationComponentDataHead) == 4);
static_assert(sizeof(LoginRequestPayload) == 108);
static_assert(offsetof(LoginRequestPayload, loginName) == 4);
static_assert(offsetof(LoginRequestPayload, password) == 44);
static_assert(offsetof(LoginRequestPayload, clientTimeSeconds) == 84);
static_assert(offsetof(LoginRequestPayload, firstMessageVersion) == 92);
static_assert(offsetof(LoginRequestPayload, firstMessageApplicationId) == 96);
static_assert(sizeof(LoginAcceptedPayload) == 104);
static_assert(offsetof(LoginAcceptedPayload, clientIndex) == 4);
static_assert(offsetof(LoginAcceptedPayload, clientType) == 6);
static_assert(offsetof(LoginAcceptedPayload, labelText) == 8);
static_assert(offsetof(LoginAcceptedPayload, listenOnlyName) == 50);
static_assert(offsetof(LoginAcceptedPayload, reserved92) == 92);
static_assert(sizeof(StatusReportPayload) == 24);
static_assert(offsetof(StatusReportPayload, systemLoadPercent) == 16);
static_assert(offsetof(StatusReportPayload, peakArrivalDeviationMs) == 18);
static_assert(offsetof(StatusReportPayload, jitterBufferMs) == 20);
static_assert(offsetof(StatusReportPayload, batteryLevel) == 22);
static_assert(sizeof(StatusResponsePayload) == 16);
static_assert(offsetof(StatusResponsePayload, peakArrivalDeviationMs) == 8);
static_assert(offsetof(StatusResponsePayload, jitterBufferMs) == 10);
static_assert(sizeof(DisableRequestPayload) == 4);
static_assert(sizeof(ReleaseRemoteTalkPayload) == 6);
static_assert(offsetof(ReleaseRemoteTalkPayload, reason) == 4);
static_assert(sizeof(LabelVoiceActivityPayload) == 4);
static_assert(sizeof(DialSequencePayload) == 102);
static_assert(offsetof(DialSequencePayload, digits) == 2);
static_assert(sizeof(DeviceStatusPayload) == 4);
static_assert(sizeof(CallerIdPayload) == 52);
static_assert(offsetof(CallerIdPayload, second) == 21);
static_assert(sizeof(LogicInputStatePayload) == 2);
static_assert(sizeof(SelectorStatusPayload) == 12);
static_assert(offsetof(SelectorStatusPayload, status) == 4);
static_assert(offsetof(SelectorStatusPayload, state) == 8);
static_assert(sizeof(LabelListFilterPayload) == 8);
static_assert(sizeof(LabelIdPayload) == 2);
static_assert(sizeof(TalkListenPayload) == 4);
static_assert(sizeof(FileNamePayload) == 42);
static_assert(sizeof(UserInterfaceFileHead) == 48);
static_assert(offsetof(UserInterfaceFileHead, fileBytes) == 44);
static_assert(sizeof(SelectorVolumeGainPayload) == 4);
static_assert(sizeof(SoundResourceHead) == 110);
static_assert(offsetof(SoundResourceHead, fileBytes) == 104);
static_assert(sizeof(PartyLineMembershipHead) == 4);
static_assert(offsetof(PartyLineMembershipHead, count) == 2);
static_assert(sizeof(PartyLineMemberEntry) == 10);

}  // namespace orun
