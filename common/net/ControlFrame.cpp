/*
 * Serialises control messages into a caller's buffer, in either the legacy or the framed layout;
 * the keep-alive goes through the same writer with an empty payload. No byte is written until all
 * the size and pointer checks have passed.
 */
#include "common/net/ControlFrame.h"

#include <cstring>

namespace orun {

std::size_t WriteFrame(FrameForm form, std::uint32_t idWord, const void* payload, std::uint32_t payloadBytes,
                       std::uint8_t* buffer, std::size_t room) {
  // The length is computed in 64 bits so that a payload near 4 GiB cannot wrap before the checks
  // below; 5 payload bytes give 25 framed or 13 legacy.
  const std::uint64_t frameBytes = FrameBytes(form, payloadBytes);
  if (buffer == nullptr || frameBytes > room || frameBytes > UINT32_MAX) return 0;
  if (payloadBytes != 0 && payload == nullptr) return 0;
  std::uint8_t* p = buffer;
  if (form == FrameForm::Legacy) {
    PutLe32(p, idWord);
    PutLe32(p + 4, static_cast<std::uint32_t>(frameBytes));
    p += kLegacyFrameHeadBytes;
  } else {
    PutLe32(p, kFrameStartMarker);
    PutLe32(p + 4, static_cast<std::uint32_t>(frameBytes));
    PutLe32(p + 8, 0);
    PutLe32(p + 12, idWord);  // id then parameter, both little-endian
    p += kFrameHeadBytes;
  }
  if (payloadBytes != 0) std::memcpy(p, payload, payloadBytes);
  p += payloadBytes;
  if (form != FrameForm::Legacy) PutLe32(p, kFrameStopMarker);
  return static_cast<std::size_t>(frameBytes);
}

std::size_t WriteKeepAliveFrame(std::uint16_t receiveTimeoutMs, std::uint8_t* buffer, std::size_t room) {
  return WriteFrame(FrameForm::Framed, MakeIdWord(kKeepAliveMessageId, receiveTimeoutMs), nullptr, 0, buffer, room);
}

}  // namespace orun
