#pragma once
// Payloads of the administration login (little-endian, texts UTF-16LE),
// shared by Crossbar and the administration clients.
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
