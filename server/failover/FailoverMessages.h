#pragma once
// The failover link's own messages (7001-7009), listed once like the control
// catalogue of common/net/MessageCatalogue.h: the list drives the ids, the
// names and the payload checks, and a repeated id stops the build. The link
// also carries messages 0-2 of every link and the configuration records of
// the control catalogue, which are checked there.
#include <cstddef>
#include <cstdint>

#include "common/net/MessageCatalogue.h"

namespace orun {

inline constexpr std::uint32_t kFailoverFileNameChars = 21;
inline constexpr std::uint32_t kFailoverFileRequestBytes = 2 * kFailoverFileNameChars;
inline constexpr std::uint32_t kFailoverFileResponseHeadBytes = 48;  // name, 2 spare bytes, u32 size at 44
inline constexpr std::uint32_t kMaxFailoverGraphicsFileBytes = 80000;
inline constexpr std::uint32_t kMaxFailoverSoundFileBytes = 480000;
inline constexpr std::uint32_t kMaxListenUpdatePairs = 200;
inline constexpr std::uint32_t kFailoverDroppedTextChars = 64;
inline constexpr std::uint32_t kFailoverDroppedBytes = 4 + 2 * 2 * kFailoverDroppedTextChars;

// X(NAME, id, shape)
#define ORUN_FAILOVER_MESSAGES(X)                                                                                 \
  X(FAILOVER_STATUS_REQUEST, 7001, shape::Fixed(16))                                                              \
  X(FAILOVER_STATUS_RESPONSE, 7002, shape::Fixed(16))                                                             \
  X(FAILOVER_GRAPHICS_FILE_REQUEST, 7004, shape::Fixed(kFailoverFileRequestBytes))                                \
  X(FAILOVER_GRAPHICS_FILE_RESPONSE, 7005,                                                                        \
    shape::SizeField(44, 4, kFailoverFileResponseHeadBytes, kMaxFailoverGraphicsFileBytes, 0))                   \
  X(FAILOVER_BLOCKED_LISTEN_UPDATE, 7006, shape::CountField(0, 2, 4, kMaxListenUpdatePairs))                      \
  X(FAILOVER_FORCED_LISTEN_UPDATE, 7007, shape::CountField(0, 2, 4, kMaxListenUpdatePairs))                       \
  X(FAILOVER_SOUND_FILE_REQUEST, 7008, shape::Fixed(kFailoverFileRequestBytes))                                   \
  X(FAILOVER_SOUND_FILE_RESPONSE, 7009,                                                                           \
    shape::SizeField(44, 4, kFailoverFileResponseHeadBytes, kMaxFailoverSoundFileBytes, 0))                      \
  X(FAILOVER_CONFIGURATION_LINEAGE, 7010, shape::Fixed(16))                                                      \
  X(FAILOVER_CONFIGURATION_DROPPED, 7011, shape::Fixed(kFailoverDroppedBytes))

enum class FailoverMessageId : std::uint16_t {
#define ORUN_FAILOVER_ENUM(name, id, spec) name = id,
  ORUN_FAILOVER_MESSAGES(ORUN_FAILOVER_ENUM)
#undef ORUN_FAILOVER_ENUM
};

constexpr std::uint16_t Id(FailoverMessageId id) { return static_cast<std::uint16_t>(id); }

// Never called: a repeated id is a duplicate case label, a compile error.
constexpr bool FailoverMessageIdsAreUnique(std::uint16_t id) {
  switch (id) {
#define ORUN_FAILOVER_CASE(name, value, spec) case value:
    ORUN_FAILOVER_MESSAGES(ORUN_FAILOVER_CASE)
#undef ORUN_FAILOVER_CASE
    return true;
    default: return false;
  }
}

// The entry of a failover id; null for other ids.
const MessageSpec* FindFailoverMessageSpec(std::uint16_t id);
// The name of a failover id, else the control catalogue's name ("UNKNOWN" for neither).
const char* FailoverMessageName(std::uint16_t id);
// Checks a received payload against the failover list, or the control
// catalogue for ids not in it.
[[nodiscard]] PayloadCheck CheckFailoverPayload(std::uint16_t id, std::uint16_t parameter, const std::uint8_t* payload,
                                                std::size_t bytes);

// Flags of a status (byte 14; older senders leave it 0).
inline constexpr std::uint8_t kStatusCarriesConfiguration = 0x01;  // bytes 4-13 describe the sender's configuration
inline constexpr std::uint8_t kStatusTransferFollows = 0x02;       // the whole configuration comes next, ended by 6045
// Flags of a lineage message.
inline constexpr std::uint8_t kLineageKeptOwn = 0x01;  // the last whole configuration you sent was not taken

#pragma pack(push, 1)
// 7001 and 7002: the sender's failover state and its local client count.
// Bytes 4-15 were without meaning; older partners send them 0 and ignore
// them, so what a newer sender puts there only counts with its flag.
struct FailoverStatusPayload {
  std::uint8_t localState;
  std::uint8_t unused;
  std::uint16_t localClientCount;
  std::uint64_t configurationChangeMs;      // time of the configuration's last edit (ms since 1970, UTC)
  std::uint16_t configurationClients;       // the configuration's local client labels
  std::uint8_t flags;                       // kStatus*
  std::uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(FailoverStatusPayload) == 16);

// 7010: the lineage of the sender's configuration (ConfigurationLineage.h),
// sent before the first status of a link, before a status after it changed
// and before a whole transfer; with kLineageKeptOwn after a whole transfer
// the sender did not take. Older partners trace it as not recognized.
struct FailoverLineagePayload {
  std::uint64_t lineage;
  std::uint8_t flags;  // kLineage*
  std::uint8_t reserved[7];
};
static_assert(sizeof(FailoverLineagePayload) == 16);

// 7011: what storing the whole configuration this side sent dropped at the
// partner, one message per line of its activity log: first the copy it kept
// (kind 0, text: the archive file's name), then each label edit dropped
// (kind: DroppedEdit, the label's id and name, and the name the sender's
// configuration gives that id, empty when none). Texts end at the first 0.
struct FailoverDroppedPayload {
  std::uint8_t kind;
  std::uint8_t reserved;
  std::int16_t labelId;
  char16_t text[kFailoverDroppedTextChars];
  char16_t keptName[kFailoverDroppedTextChars];
};
static_assert(sizeof(FailoverDroppedPayload) == kFailoverDroppedBytes);
static_assert(offsetof(FailoverDroppedPayload, text) == 4);
static_assert(offsetof(FailoverStatusPayload, localClientCount) == 2);
static_assert(offsetof(FailoverStatusPayload, configurationChangeMs) == 4);
static_assert(offsetof(FailoverStatusPayload, flags) == 14);

}  // namespace orun
