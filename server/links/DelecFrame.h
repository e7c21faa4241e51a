#pragma once
// The frame of the Delec Oratis panel link, as it travels:
//
//   offset 0  0xFF start (never escaped, so it is never inside a frame)
//   offset 1  length of the frame on the wire, start and length included
//   offset 2  sequence number (1..200, then 0; 0 on acknowledgements)
//   offset 3  LRC: XOR of the bytes from offset 4 on, taken before escaping
//   offset 4  0xC0
//   offset 5  message id
//   offset 6  payload
//
// Every byte after the length byte is escaped: 0xFF goes as FE 01, 0xFE as
// FE 00; on receive FE x stands for x - 2.
#include <cstddef>
#include <cstdint>

namespace orun {

inline constexpr std::uint8_t kDelecStart = 0xFF;
inline constexpr std::uint8_t kDelecEscape = 0xFE;
inline constexpr std::uint8_t kDelecMarker = 0xC0;
// A length byte of 0xFF would read as a start: 254 is the longest frame.
inline constexpr std::size_t kDelecMaxFrameBytes = 254;
inline constexpr std::size_t kDelecMinFrameBytes = 6;    // start, length, sequence, LRC, marker, id
inline constexpr std::uint8_t kDelecLastSequence = 200;

enum DelecMessageId : std::uint8_t {
  kDelecSignal = 0x00,
  kDelecReset = 0x01,
  kDelecKey = 0x04,
  kDelecText = 0x07,
  kDelecGpo = 0x0A,
  kDelecSetKeyFunction = 0x0C,
  kDelecPortName = 0x0E,
  kDelecNewDevicePing = 0x10,
  kDelecDigMtxPing = 0x11,
  kDelecElementConfig = 0x31,
  kDelecInhibitConfigMenu = 0x50,
  kDelecBcConfig = 0xB0,
  kDelecBcState = 0xB9,
  kDelecAcknowledge = 0xFC,
};

inline constexpr std::uint8_t kDelecAckOk = 0x00;
inline constexpr std::uint8_t kDelecAckChecksum = 0x08;

// The sequence number after `last`: 1..200, then 0.
constexpr std::uint8_t NextDelecSequence(std::uint8_t last) {
  return last >= kDelecLastSequence ? 0 : static_cast<std::uint8_t>(last + 1);
}

// XOR of the marker, the id and the payload.
std::uint8_t DelecLrc(std::uint8_t id, const std::uint8_t* payload, std::size_t payloadBytes);

// Writes one frame into out (room bytes); returns its length, 0 when it does
// not fit in room or in the length byte.
std::size_t EncodeDelecFrame(std::uint8_t sequence, std::uint8_t id, const std::uint8_t* payload,
                             std::size_t payloadBytes, std::uint8_t* out, std::size_t room);

}  // namespace orun
