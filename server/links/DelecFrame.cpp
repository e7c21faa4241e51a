/*
 * Builds an outgoing frame in the caller's buffer, computing the checksum over the plain bytes and
 * then escaping everything after the length byte.
 */
#include "server/links/DelecFrame.h"

namespace orun {

std::uint8_t DelecLrc(std::uint8_t id, const std::uint8_t* payload, std::size_t payloadBytes) {
  std::uint8_t lrc = kDelecMarker ^ id;
  for (std::size_t i = 0; i < payloadBytes; ++i) lrc ^= payload[i];
  return lrc;
}

namespace {

// Appends one escaped byte; false when out of room.
bool PutEscaped(std::uint8_t byte, std::uint8_t* out, std::size_t room, std::size_t& used) {
  if (byte == kDelecStart || byte == kDelecEscape) {
    if (used + 2 > room) return false;
    out[used++] = kDelecEscape;
    // The sum wraps in eight bits: 0xFF gives 0x01 and 0xFE gives 0x00.
    out[used++] = static_cast<std::uint8_t>(byte + 2);
    return true;
  }
  if (used + 1 > room) return false;
  out[used++] = byte;
  return true;
}

}  // namespace

std::size_t EncodeDelecFrame(std::uint8_t sequence, std::uint8_t id, const std::uint8_t* payload,
                             std::size_t payloadBytes, std::uint8_t* out, std::size_t room) {
  if (room > kDelecMaxFrameBytes) room = kDelecMaxFrameBytes;
  if (room < kDelecMinFrameBytes || (payloadBytes != 0 && payload == nullptr)) return 0;
  // Start and length are written last, since the length is known only after escaping. Sequence 1,
  // id 0x04 and no payload give FF 06 01 C4 C0 04. On a zero return, out may already hold part of
  // a frame.
  std::size_t used = 2;
  const std::uint8_t head[] = {sequence, DelecLrc(id, payload, payloadBytes), kDelecMarker, id};
  for (std::uint8_t byte : head)
    if (!PutEscaped(byte, out, room, used)) return 0;
  for (std::size_t i = 0; i < payloadBytes; ++i)
    if (!PutEscaped(payload[i], out, room, used)) return 0;
  out[0] = kDelecStart;
  out[1] = static_cast<std::uint8_t>(used);
  return used;
}

}  // namespace orun
