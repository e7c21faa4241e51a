#pragma once
// The registrar's table as the console receives it: a 4-byte head (u16 count,
// u16 zero) and count records of 188 bytes, little-endian, packed.
#include <cstddef>
#include <cstdint>

#include "server/services/ISipService.h"

namespace orun {

#pragma pack(push, 1)
struct tagSipRegistration {
  char user[21];              // user part of the address of record, NUL-terminated
  char addressOfRecord[51];   // user@host, no scheme
  char contact[101];          // the contact URI as text
  std::uint8_t unused[7];
  std::uint32_t registrationId;  // reg-id of the contact, 0 when absent
  std::uint32_t secondsLeft;     // 0 once expired or gone
};
#pragma pack(pop)
static_assert(sizeof(tagSipRegistration) == kSipRegistrationEntryBytes);
static_assert(offsetof(tagSipRegistration, addressOfRecord) == 21);
static_assert(offsetof(tagSipRegistration, contact) == 72);
static_assert(offsetof(tagSipRegistration, unused) == 173);
static_assert(offsetof(tagSipRegistration, registrationId) == 180);
static_assert(offsetof(tagSipRegistration, secondsLeft) == 184);

inline constexpr int kMaxSipRegistrations = 1000;

#pragma pack(push, 1)
struct SipRegistrationBlock {
  std::uint16_t count;
  std::uint16_t unused;
  tagSipRegistration records[kMaxSipRegistrations];
};
#pragma pack(pop)
static_assert(offsetof(SipRegistrationBlock, records) == kSipRegistrationsHeadBytes);

}  // namespace orun
