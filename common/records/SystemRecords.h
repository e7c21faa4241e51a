#pragma once
// System-wide configuration records: system options, the panels' user
// interface settings and the system-list item. They travel and are stored
// unchanged.
#include <cstddef>
#include <cstdint>

#include "common/records/RecordFields.h"

namespace orun {

#pragma pack(push, 1)

// 400 bytes without padding, so several fields sit at odd offsets, such as
// secondaryServerAudioPort at 25. A pointer or reference to such a field may be misaligned; copy
// the value instead. Related settings are not always adjacent: the trunk master takes bytes 92 to
// 101 and its backup 133 to 138. Regrouping them would change the format.
struct tagSystemOptions {
  std::uint16_t primaryServerAudioPort;         // IP_PORT_FOR_PRIMARY_SERVER_AUDIO
  std::uint16_t audioMixSampleRateHz;           // AUDIO_MIX_SAMPLE_RATE_IN_HZ
  std::uint32_t voiceActivityTextColor;         // VOICE_ACTIVITY_INDICATION_TEXT_COLOR
  std::uint32_t voiceActivityBackgroundColor;   // VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR
  std::uint16_t primaryServerDataPort;          // IP_PORT_FOR_PRIMARY_SERVER_DATA
  std::uint32_t primaryServerAddress;           // IP_ADDRESS_FOR_PRIMARY_SERVER
  std::uint16_t secondaryServerDataPort;        // IP_PORT_FOR_SECONDARY_SERVER_DATA
  std::uint32_t secondaryServerAddress;         // IP_ADDRESS_FOR_SECONDARY_SERVER
  std::uint8_t audioOutputLevelGainStep;        // AUDIO_OUTPUT_LEVEL_GAIN_STEP (system-wide)
  std::uint16_t secondaryServerAudioPort;       // IP_PORT_FOR_SECONDARY_SERVER_AUDIO
  std::uint16_t primaryServerSipPort;           // IP_PORT_FOR_PRIMARY_SERVER_SIP
  char sipDomainName[51];                       // SIP_DOMAIN_NAME
  std::uint16_t rtpAudioPortBase;               // IP_PORT_FOR_RTP_AUDIO_BASE; 0 = no automatic ports
  std::uint16_t failoverDataPort;               // IP_PORT_FOR_FAILOVER_DATA
  std::uint32_t primaryServerNatAddress;        // IP_ADDRESS_OF_NAT_FOR_PRIMARY_SERVER
  std::uint32_t secondaryServerNatAddress;      // IP_ADDRESS_OF_NAT_FOR_SECONDARY_SERVER
  std::uint32_t telexTrunkMasterInterface;      // IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER
  std::uint32_t telexTrunkMasterAddress;        // IP_ADDRESS_FOR_TELEX_TRUNK_MASTER
  std::uint16_t telexTrunkMasterPort;           // IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA
  std::uint32_t delecOratisInterface;           // IP_ADDRESS_OF_INTERFACE_FOR_DELEC_ORATIS
  std::uint8_t reserved106[6];
  std::uint32_t spareAddress;                   // no key; carried unchanged
  std::uint16_t sparePort;                      // no key; 1002, carried unchanged
  std::uint16_t failoverActivationDelay;        // FAILOVER_ACTIVATION_DELAY
  std::uint8_t failoverAutomaticFailbackType;   // FAILOVER_AUTOMATIC_FAILBACK_TYPE
  // One configuration key fills this field and the next, each a full 16 bits wide at offsets 121
  // and 123, so the two belong together when the time is changed.
  std::uint16_t failoverAutomaticFailbackHours;    // FAILOVER_AUTOMATIC_FAILBACK_TIME, first part
  std::uint16_t failoverAutomaticFailbackMinutes;  // FAILOVER_AUTOMATIC_FAILBACK_TIME, second part
  std::uint32_t lumicastAddress;                // IP_ADDRESS_FOR_LUMICAST
  std::uint16_t lumicastRtspPort;               // IP_PORT_FOR_LUMICAST_RTSP; 0 read as 8554
  std::uint16_t lumicastRtspOverHttpPort;       // IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP; 0 read as 8080
  std::uint32_t telexTrunkMasterBackupAddress;  // IP_ADDRESS_FOR_TELEX_TRUNK_MASTER_BACKUP
  std::uint16_t telexTrunkMasterBackupPort;     // IP_PORT_FOR_TELEX_TRUNK_MASTER_BACKUP
  std::uint32_t geoMappingServerAddress;        // IP_ADDRESS_FOR_GEO_MAPPING_SERVER
  std::uint16_t geoMappingServerPort;           // IP_PORT_FOR_GEO_MAPPING_SERVER
  char geoMappingMissionName[11];               // GEO_MAPPING_MISSION_NAME
  // One byte shared by independent options. Change a single bit and keep the others, since
  // kSystemOptionBit3 has no key and has to survive an edit.
  std::uint8_t flags;                           // SystemOptionFlags
  std::uint32_t telexTifMasterInterface;        // IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER
  std::uint32_t telexTifMasterAddress;          // IP_ADDRESS_FOR_TELEX_TIF_MASTER
  std::uint16_t telexTifMasterPort;             // IP_PORT_FOR_TELEX_TIF_MASTER_DATA
  std::uint32_t telexTifMasterBackupAddress;    // IP_ADDRESS_FOR_TELEX_TIF_MASTER_BACKUP
  std::uint16_t telexTifMasterBackupPort;       // IP_PORT_FOR_TELEX_TIF_MASTER_BACKUP
  std::uint16_t configurationArchiveIntervalHours;  // CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS
  // A single byte, so the longest delay it can hold is 255 seconds.
  std::uint8_t sipRegistrationExpirationDelaySeconds;  // SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS
  std::uint16_t webServerHttpPort;              // IP_PORT_FOR_WEB_SERVER_HTTP
  std::uint16_t webServerHttpsPort;             // IP_PORT_FOR_WEB_SERVER_HTTPS
  std::uint8_t batteryMessages;                 // BATTERY_LEVEL_MESSAGE_5..30_PERCENT, bits 0-5
  std::uint16_t clientConnectSoundId;           // CLIENT_CONNECT_SOUND_RESOURCE_ID
  // The sum is kept in 16 bits and wraps: a byte total of 65537 is stored as 1.
  std::uint16_t clientConnectSoundChecksum;     // 16-bit byte sum of that sound file
  std::uint16_t clientDisconnectSoundId;        // CLIENT_DISCONNECT_SOUND_RESOURCE_ID
  std::uint16_t clientDisconnectSoundChecksum;  // 16-bit byte sum of that sound file
  // Fills bytes 189 to 199 so that the Delec Oratis table starts at 200, which is also the value
  // of kSystemOptionsClientBytes. A field carved out of this array stays within the first 200
  // bytes.
  std::uint8_t reserved189[11];
  // Parallel to delecOratisPort: element 0 of both belongs to the keys ending in _1 and element 5
  // to those ending in _6. The addresses take 24 bytes and the ports 12, together bytes 200 to
  // 235.
  std::uint32_t delecOratisAddress[6];          // IP_ADDRESS_FOR_DELEC_ORATIS_1..6
  std::uint16_t delecOratisPort[6];             // IP_PORT_FOR_DELEC_ORATIS_DATA_1..6
  // 236 + 164 = 400 completes the record; a field added here must shorten the array by its own
  // size.
  std::uint8_t reserved236[164];
};

// Masks for tagSystemOptions::flags. The values are single bits and can be combined: 0x05 means
// that domain authentication and self-assignment are both on.
enum SystemOptionFlags : std::uint8_t {
  kSipDomainAuthentication = 0x01,
  kIgnore8CharacterUnicodeAlphas = 0x02,
  kAllowAssignmentOfSelectorForSelf = 0x04,
  kSystemOptionBit3 = 0x08,  // no key; set by default and carried unchanged
};

// Values of failoverAutomaticFailbackType. The record stores them as plain numbers, so renumbering
// them would change the meaning of options already stored.
enum FailbackType : std::uint8_t { kFailbackDisabled = 0, kFailbackRelative = 1, kFailbackFixed = 2 };

// What a client receives of the system options at login.
constexpr std::size_t kSystemOptionsBytes = 400;
// Measured from the start of the record, 200 bytes stop right before delecOratisAddress, so the
// six addresses and their ports lie beyond them.
constexpr std::size_t kSystemOptionsClientBytes = 200;
// Measured the same way, 50 bytes end inside sipDomainName: it starts at 29, so only its first 21
// characters fit.
constexpr std::size_t kSystemOptionsLegacyClientBytes = 50;  // clients older than 2.2.0-2

// 21 two-byte characters and the checksum make 44 bytes, the distance between neighbours in the
// files array of the settings record.
struct tagUserInterfaceFile {
  char16_t fileName[21];
  std::uint16_t checksum;  // 16-bit byte sum of the file; 0 = not yet computed
};

// Nine colours, two spacings and three files in 200 bytes. The colour numbers are not field
// positions: the top border has none and the spacings interrupt the run, so colour 2 lies at
// offset 16, not 12. Code that needs a numbered colour therefore has to look the field up instead
// of indexing from the start.
struct tagUserInterfaceSettings {
  std::uint32_t topBorderBackgroundColor;     // UI_TOP_BORDER_BACKGROUND_COLOR (no colour index)
  std::uint32_t bottomBorderBackgroundColor;  // colour 0
  std::uint32_t selectorWindowBackgroundColor;  // colour 1
  std::uint16_t selectorVerticalSpacing;      // UI_SELECTOR_VERTICAL_SPACING
  std::uint16_t selectorHorizontalSpacing;    // UI_SELECTOR_HORTIZONTAL_SPACING
  std::uint32_t normalTextForegroundColor;    // colour 2
  std::uint32_t normalTextBackgroundColor;    // colour 3
  std::uint32_t illuminatedTextForegroundColor;  // colour 4
  std::uint32_t illuminatedTextBackgroundColor;  // colour 5
  std::uint32_t disabledTextForegroundColor;  // colour 6
  std::uint32_t disabledTextBackgroundColor;  // colour 7
  tagUserInterfaceFile files[3];  // 0 window background, 1 selector background, 2 logo
  std::uint8_t reserved172[28];
};

constexpr int kUserInterfaceColorCount = 8;
constexpr int kUserInterfaceFileCount = 3;

// One known system (local, RTS or Delec); up to 96 travel back to back.
struct tagSystemListItem {
  // Category and index both hold 255 in an empty record because 0 is a real value for either: a
  // zeroed record would read as local system 0.
  std::uint8_t category;  // 0 local, 1 RTS, 2 Delec; 255 = empty record
  std::uint8_t index;     // 0..31; 255 = empty record
  char16_t name[21];
  // 2 + 42 = 44 bytes are in use; 56 more bring the item to 100, the step from one item to the
  // next when they travel back to back.
  std::uint8_t reserved44[56];
};

#pragma pack(pop)

// A fixed-group member set is the 125-byte image of a 1000-bit set.
constexpr std::size_t kFixedGroupMemberBytes = 125;
// Last-connect time: s64 seconds since 1970-01-01 UTC per client; 0 = never.
constexpr std::size_t kLastConnectTimeBytes = 8;

static_assert(sizeof(tagSystemOptions) == kSystemOptionsBytes);
static_assert(offsetof(tagSystemOptions, audioMixSampleRateHz) == 2);
static_assert(offsetof(tagSystemOptions, voiceActivityTextColor) == 4);
static_assert(offsetof(tagSystemOptions, voiceActivityBackgroundColor) == 8);
static_assert(offsetof(tagSystemOptions, primaryServerDataPort) == 12);
static_assert(offsetof(tagSystemOptions, primaryServerAddress) == 14);
static_assert(offsetof(tagSystemOptions, secondaryServerDataPort) == 18);
static_assert(offsetof(tagSystemOptions, secondaryServerAddress) == 20);
static_assert(offsetof(tagSystemOptions, audioOutputLevelGainStep) == 24);
static_assert(offsetof(tagSystemOptions, secondaryServerAudioPort) == 25);
static_assert(offsetof(tagSystemOptions, primaryServerSipPort) == 27);
static_assert(offsetof(tagSystemOptions, sipDomainName) == 29);
// Holds only while sipDomainName keeps its 51 bytes: 29 + 51 = 80.
static_assert(offsetof(tagSystemOptions, rtpAudioPortBase) == 80);
static_assert(offsetof(tagSystemOptions, failoverDataPort) == 82);
static_assert(offsetof(tagSystemOptions, primaryServerNatAddress) == 84);
static_assert(offsetof(tagSystemOptions, secondaryServerNatAddress) == 88);
static_assert(offsetof(tagSystemOptions, telexTrunkMasterInterface) == 92);
static_assert(offsetof(tagSystemOptions, telexTrunkMasterAddress) == 96);
static_assert(offsetof(tagSystemOptions, telexTrunkMasterPort) == 100);
static_assert(offsetof(tagSystemOptions, delecOratisInterface) == 102);
// Covers reserved106 indirectly: 102 + 4 + 6 = 112.
static_assert(offsetof(tagSystemOptions, spareAddress) == 112);
static_assert(offsetof(tagSystemOptions, sparePort) == 116);
static_assert(offsetof(tagSystemOptions, failoverActivationDelay) == 118);
static_assert(offsetof(tagSystemOptions, failoverAutomaticFailbackType) == 120);
static_assert(offsetof(tagSystemOptions, failoverAutomaticFailbackHours) == 121);
static_assert(offsetof(tagSystemOptions, failoverAutomaticFailbackMinutes) == 123);
static_assert(offsetof(tagSystemOptions, lumicastAddress) == 125);
static_assert(offsetof(tagSystemOptions, lumicastRtspPort) == 129);
static_assert(offsetof(tagSystemOptions, lumicastRtspOverHttpPort) == 131);
static_assert(offsetof(tagSystemOptions, telexTrunkMasterBackupAddress) == 133);
static_assert(offsetof(tagSystemOptions, telexTrunkMasterBackupPort) == 137);
static_assert(offsetof(tagSystemOptions, geoMappingServerAddress) == 139);
static_assert(offsetof(tagSystemOptions, geoMappingServerPort) == 143);
static_assert(offsetof(tagSystemOptions, geoMappingMissionName) == 145);
static_assert(offsetof(tagSystemOptions, flags) == 156);
static_assert(offsetof(tagSystemOptions, telexTifMasterInterface) == 157);
static_assert(offsetof(tagSystemOptions, telexTifMasterAddress) == 161);
static_assert(offsetof(tagSystemOptions, telexTifMasterPort) == 165);
static_assert(offsetof(tagSystemOptions, telexTifMasterBackupAddress) == 167);
static_assert(offsetof(tagSystemOptions, telexTifMasterBackupPort) == 171);
static_assert(offsetof(tagSystemOptions, configurationArchiveIntervalHours) == 173);
static_assert(offsetof(tagSystemOptions, sipRegistrationExpirationDelaySeconds) == 175);
static_assert(offsetof(tagSystemOptions, webServerHttpPort) == 176);
static_assert(offsetof(tagSystemOptions, webServerHttpsPort) == 178);
static_assert(offsetof(tagSystemOptions, batteryMessages) == 180);
static_assert(offsetof(tagSystemOptions, clientConnectSoundId) == 181);
static_assert(offsetof(tagSystemOptions, clientConnectSoundChecksum) == 183);
static_assert(offsetof(tagSystemOptions, clientDisconnectSoundId) == 185);
static_assert(offsetof(tagSystemOptions, clientDisconnectSoundChecksum) == 187);
static_assert(offsetof(tagSystemOptions, reserved189) == 189);
static_assert(offsetof(tagSystemOptions, delecOratisAddress) == 200);
static_assert(offsetof(tagSystemOptions, delecOratisPort) == 224);
static_assert(offsetof(tagSystemOptions, reserved236) == 236);

static_assert(sizeof(tagUserInterfaceFile) == 44);
static_assert(sizeof(tagUserInterfaceSettings) == 200);
static_assert(offsetof(tagUserInterfaceSettings, bottomBorderBackgroundColor) == 4);
static_assert(offsetof(tagUserInterfaceSettings, selectorWindowBackgroundColor) == 8);
static_assert(offsetof(tagUserInterfaceSettings, selectorVerticalSpacing) == 12);
static_assert(offsetof(tagUserInterfaceSettings, selectorHorizontalSpacing) == 14);
static_assert(offsetof(tagUserInterfaceSettings, normalTextForegroundColor) == 16);
static_assert(offsetof(tagUserInterfaceSettings, normalTextBackgroundColor) == 20);
static_assert(offsetof(tagUserInterfaceSettings, illuminatedTextForegroundColor) == 24);
static_assert(offsetof(tagUserInterfaceSettings, illuminatedTextBackgroundColor) == 28);
static_assert(offsetof(tagUserInterfaceSettings, disabledTextForegroundColor) == 32);
static_assert(offsetof(tagUserInterfaceSettings, disabledTextBackgroundColor) == 36);
static_assert(offsetof(tagUserInterfaceSettings, files) == 40);
// The checksum sits 42 bytes into a file element, behind the 21 two-byte characters: 40 + 44 + 42
// = 126.
static_assert(offsetof(tagUserInterfaceSettings, files) + sizeof(tagUserInterfaceFile) + 42 == 126);  // file 1 checksum
static_assert(offsetof(tagUserInterfaceSettings, files) + 2 * sizeof(tagUserInterfaceFile) == 128);   // file 2
static_assert(offsetof(tagUserInterfaceSettings, reserved172) == 172);

static_assert(sizeof(tagSystemListItem) == 100);
static_assert(offsetof(tagSystemListItem, name) == 2);
static_assert(offsetof(tagSystemListItem, reserved44) == 44);

}  // namespace orun
