#pragma once
// CRC-16 of the audio datagrams: reflected polynomial 0xA001, no final XOR
// (CRC-16/ARC when started at 0, as every caller does). A datagram carries it
// computed over the whole datagram with its CRC field zeroed.
#include <cstdint>

namespace orun {

// Continues crc over length bytes; an empty buffer returns crc unchanged.
// Table-driven (one lookup per byte): it runs on every audio datagram.
std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length);

}  // namespace orun
