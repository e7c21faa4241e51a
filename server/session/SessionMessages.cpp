/*
 * Writes each payload byte by byte in little-endian order into a zeroed array, so the bytes
 * between and after the fields go out as 0 whatever padding or byte order the host uses.
 */
#include "server/session/SessionMessages.h"

#include "common/net/ControlFrame.h"

namespace orun::session_message {

// The arrays below spell their sizes as numbers; the build stops here once a payload struct no
// longer has that size.
static_assert(sizeof(SelectorStatusPayload) == 12 && sizeof(ReleaseRemoteTalkPayload) == 6 &&
              sizeof(orun::LabelIdPayload) == 2);

std::array<std::uint8_t, 12> SelectorStatusIndication(std::int16_t labelId, std::uint32_t status, std::uint8_t state) {
  std::array<std::uint8_t, 12> payload{};
  PutLe16(payload.data(), static_cast<std::uint16_t>(labelId));
  PutLe32(payload.data() + 4, status);
  payload[8] = state;
  return payload;
}

std::array<std::uint8_t, 6> ReleaseRemoteTalkRequest(std::uint16_t client, std::int16_t labelId, std::uint8_t reason) {
  std::array<std::uint8_t, 6> payload{};
  PutLe16(payload.data(), client);
  PutLe16(payload.data() + 2, static_cast<std::uint16_t>(labelId));
  payload[4] = reason;
  return payload;
}

std::array<std::uint8_t, 2> LabelIdPayload(std::int16_t labelId) {
  std::array<std::uint8_t, 2> payload{};
  PutLe16(payload.data(), static_cast<std::uint16_t>(labelId));
  return payload;
}

}  // namespace orun::session_message
