#include "common/base/Crc16.h"

#include <array>

namespace orun {
namespace {

using Table = std::array<std::uint16_t, 256>;

// Slice k holds, for each byte b, the CRC register after b followed by k
// zero bytes has gone through it (slice 0: the plain byte table of the
// reflected 0xA001 register). Eight slices let the loop take eight bytes
// per step, since every audio datagram in and out is summed.
constexpr std::array<Table, 8> MakeSlices() {
  std::array<Table, 8> slices{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint16_t crc = static_cast<std::uint16_t>(b);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    slices[0][b] = crc;
  }
  for (std::size_t k = 1; k < slices.size(); ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const std::uint16_t previous = slices[k - 1][b];
      slices[k][b] = static_cast<std::uint16_t>((previous >> 8) ^ slices[0][previous & 0xFFu]);
    }
  }
  return slices;
}
constexpr std::array<Table, 8> kSlices = MakeSlices();

std::uint64_t LoadLe64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

std::uint16_t ComputeCrc16Tables(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length) {
  if (data == nullptr) return crc;
  std::uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const std::uint64_t word = LoadLe64(data + i) ^ crc;
    crc = static_cast<std::uint16_t>(kSlices[7][word & 0xFFu] ^ kSlices[6][(word >> 8) & 0xFFu] ^
                                     kSlices[5][(word >> 16) & 0xFFu] ^ kSlices[4][(word >> 24) & 0xFFu] ^
                                     kSlices[3][(word >> 32) & 0xFFu] ^ kSlices[2][(word >> 40) & 0xFFu] ^
                                     kSlices[1][(word >> 48) & 0xFFu] ^ kSlices[0][word >> 56]);
  }
  for (; i < length; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ kSlices[0][(crc ^ data[i]) & 0xFFu]);
  return crc;
}

std::uint16_t ComputeCrc16(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length) {
  static const Crc16Form best = FoldedCrc16Form() ? FoldedCrc16Form() : ComputeCrc16Tables;
  return best(crc, data, length);
}

}  // namespace orun
