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

}  // namespace
}  // namespace orun
