#pragma once
// The control frame of every TCP link, little-endian throughout:
//
//   offset  0  u32  start marker 0xFF00AA55
//   offset  4  u32  frame length = payload length + 20
//   offset  8  u32  0
//   offset 12  u16  message id
//   offset 14  u16  parameter
//   offset 16  n    payload
//   offset 16+n u32 stop marker 0x55AA00FF
//
// The legacy form spoken by peers of old program versions has no markers:
// u16 id, u16 parameter, u32 length = payload length + 8, payload.
// Message id 0xFFFF is the keep-alive; its parameter is the sender's receive
// time-out in milliseconds.
#include <cstddef>
#include <cstdint>

#include "common/base/LittleEndian.h"

namespace orun {

enum class FrameForm : std::uint8_t { Legacy = 2, Framed = 3 };

inline constexpr std::uint32_t kFrameStartMarker = 0xFF00AA55u;
inline constexpr std::uint32_t kFrameStopMarker = 0x55AA00FFu;
inline constexpr std::uint32_t kFrameHeadBytes = 16;
inline constexpr std::uint32_t kFrameOverheadBytes = 20;  // head + stop marker
inline constexpr std::uint32_t kLegacyFrameHeadBytes = 8;
inline constexpr std::uint16_t kKeepAliveMessageId = 0xFFFF;

// Bytes a frame of that form takes for a payload of payloadBytes.
constexpr std::uint64_t FrameBytes(FrameForm form, std::uint32_t payloadBytes) {
  return static_cast<std::uint64_t>(payloadBytes) +
         (form == FrameForm::Legacy ? kLegacyFrameHeadBytes : kFrameOverheadBytes);
}

// Writes one frame into buffer when it fits in room; returns the bytes
// written, 0 (nothing written) when it does not fit.
std::size_t WriteFrame(FrameForm form, std::uint32_t idWord, const void* payload, std::uint32_t payloadBytes,
                       std::uint8_t* buffer, std::size_t room);

// The 20-byte keep-alive announcing receiveTimeoutMs; 0 when room < 20.
std::size_t WriteKeepAliveFrame(std::uint16_t receiveTimeoutMs, std::uint8_t* buffer, std::size_t room);

// Id word of a queued message: id in the low half, parameter in the high half.
constexpr std::uint32_t MakeIdWord(std::uint16_t id, std::uint16_t parameter) {
  return static_cast<std::uint32_t>(parameter) << 16 | id;
}


}  // namespace orun
