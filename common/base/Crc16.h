#pragma once
// CRC-16 of the audio datagrams: reflected polynomial 0xA001, no final XOR
// (CRC-16/ARC when started at 0, as every caller does). A datagram carries it
// computed over the whole datagram with its CRC field zeroed.
#include <cstdint>

namespace orun {

// Continues crc over length bytes; an empty buffer returns crc unchanged.
// It runs on every audio datagram in and out, so it takes the fastest form
// the processor offers (chosen once): carry-less-multiply folding where the
// processor has PCLMULQDQ, else the sliced tables. Both give the same value.
std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length);

// The two forms, for tests and the benchmark. The table form works on every
// processor; FoldedCrc16Form() is null where the processor cannot fold.
using Crc16Form = std::uint16_t (*)(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length);
std::uint16_t ComputeCrc16Tables(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length);
Crc16Form FoldedCrc16Form();

}  // namespace orun
