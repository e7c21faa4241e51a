#include "common/base/Crc16.h"

#include <array>

namespace orun {
namespace {

// Entry b is the CRC register after shifting the 8 bits of b through it,
// one bit at a time from the least significant.
constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint16_t crc = static_cast<std::uint16_t>(b);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    table[b] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr) return crc;
  for (std::uint32_t i = 0; i < length; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFFu]);
  return crc;
}

}  // namespace orun
