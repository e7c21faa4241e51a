#include "common/base/Crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orun {
namespace {

// Reference values computed outside this code base (a bit-by-bit Python
// model of the reflected 0xA001 register), plus the published CRC-16/ARC
// and CRC-16/MODBUS check values.
TEST(Crc16, MatchesIndependentReferenceValues) {
  const auto* check = reinterpret_cast<const std::uint8_t*>("123456789");
  EXPECT_EQ(ComputeCrc16(0, check, 9), 0xBB3D);       // CRC-16/ARC check
  EXPECT_EQ(ComputeCrc16(0xFFFF, check, 9), 0x4B37);  // same register started at 0xFFFF (MODBUS)

  std::vector<std::uint8_t> datagram(1948);
  for (std::size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<std::uint8_t>(i * 31 + 7);
  EXPECT_EQ(ComputeCrc16(0, datagram.data(), 1948), 0x849B);

  // An audio datagram (client 5, CRC field 0) with one 6-byte sub-packet.
  const std::uint8_t audio[] = {5, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0x4D, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ComputeCrc16(0, audio, sizeof audio), 0x824F);
}

TEST(Crc16, EmptyInputReturnsTheStartValueAndPiecesChainLikeOneCall) {
  const std::uint8_t byte = 0;
  EXPECT_EQ(ComputeCrc16(0x1234, &byte, 0), 0x1234);
  EXPECT_EQ(ComputeCrc16(0x1234, nullptr, 10), 0x1234);
  const auto* check = reinterpret_cast<const std::uint8_t*>("123456789");
  EXPECT_EQ(ComputeCrc16(ComputeCrc16(0, check, 4), check + 4, 5), 0xBB3D);
}

// The eight-byte steps and the byte tail agree with the register shifted
// one bit at a time, whatever the length and the start value.
TEST(Crc16, EveryLengthAndStartValueMatchesTheBitwiseRegister) {
  const auto bitwise = [](std::uint16_t crc, const std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      crc ^= data[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    }
    return crc;
  };
  std::vector<std::uint8_t> bytes(41);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 97 + 13);
  for (const std::uint16_t start : {0x0000, 0xFFFF, 0x8A21}) {
    for (std::uint32_t length = 0; length < 40; ++length) {
      EXPECT_EQ(ComputeCrc16(start, bytes.data() + 1, length), bitwise(start, bytes.data() + 1, length))
          << "length " << length << " start " << start;
    }
  }
}

}  // namespace
}  // namespace orun
