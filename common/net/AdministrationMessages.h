#pragma once
// Payloads of the administration login (little-endian, texts UTF-16LE),
// shared by Crossbar and the administration clients.
#include <cstddef>
#include <cstdint>

namespace orun {

inline constexpr int kAdminNameUnits = 20;

struct AdminLoginRequestPayload {  // ADMIN_LOGIN_REQUEST
  std::uint8_t unread0[4];
  char16_t loginName[kAdminNameUnits];  // zero-terminated when shorter
  char16_t password[kAdminNameUnits];   // plain, or the enciphered name of a domain login
  std::uint8_t unread84[24];
};
static_assert(sizeof(AdminLoginRequestPayload) == 108);

#pragma pack(push, 1)
struct AdminLoginAcceptedPayload {  // ADMIN_LOGIN_ACCEPTED
  std::int16_t administratorIndex;  // -1 (0xFFFF) for the master credentials
  std::uint8_t privilegeLevel;      // 1 master, 2 standard, 3 diagnostic
  std::uint8_t reserved[17];        // zero
};
#pragma pack(pop)
static_assert(sizeof(AdminLoginAcceptedPayload) == 20);

// CLIENT_LOGIN_RESPONSE reasons.
enum class AdminLoginReason : std::uint8_t {
  Accepted = 0,
  InvalidCredentials = 1,
  IncompatibleSoftware = 3,
  Suspended = 4,
  NoPrivileges = 6,
};

}  // namespace orun

namespace orun {

// File lists (6055, 6058): u16 count, then count names of 21 UTF-16 units.
inline constexpr int kAdminFileNameUnits = 21;
inline constexpr std::uint32_t kAdminFileListHeadBytes = 2;
inline constexpr std::uint32_t kAdminFileListEntryBytes = kAdminFileNameUnits * 2;

// File uploads (6056, 6059): the name, 2 unused bytes, the size, the bytes.
#pragma pack(push, 1)
struct AdminFileUploadHead {
  char16_t fileName[kAdminFileNameUnits];
  std::uint8_t unused42[2];
  std::uint32_t fileBytes;
};
#pragma pack(pop)
static_assert(sizeof(AdminFileUploadHead) == 48);

}  // namespace orun

namespace orun {

// ADMIN_SYSTEM_STATUS_RESPONSE (6005), little-endian.
#pragma pack(push, 1)
struct AdminSystemStatusPayload {
  std::int64_t upTimeSeconds;         // since the server's start time
  std::uint16_t activeConnections;    // panels, Portlink, SIP and video clients
  std::uint16_t activeAudioInputs;    // online clients whose receive buffer plays
  std::uint16_t activeAudioOutputs;   // online clients whose send buffer plays
  std::uint8_t systemLoadPercent;
  std::uint8_t processLoadPercent;
  std::uint8_t failoverStatus;        // 1-5
  std::uint8_t reserved17[2];
  std::uint8_t telexTrunkingStatus;   // 1 not configured, 2 off-line, 3 on-line
  std::uint8_t telexTrunksInUse;
  std::uint8_t telexTrunksDefined;
  std::uint8_t delecTrunkingStatus;   // 1 not configured, 2 off-line, 3 on-line
  std::uint8_t delecLinksConnected;
  std::uint8_t delecLinksRunning;
  std::uint8_t reserved25[23];
};
#pragma pack(pop)
static_assert(sizeof(AdminSystemStatusPayload) == 48);
static_assert(offsetof(AdminSystemStatusPayload, failoverStatus) == 16);
static_assert(offsetof(AdminSystemStatusPayload, telexTrunkingStatus) == 19);
static_assert(offsetof(AdminSystemStatusPayload, delecLinksRunning) == 24);

}  // namespace orun
