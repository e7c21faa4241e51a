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

// Every form the processor offers (the one ComputeCrc16 chose, the tables,
// and the carry-less-multiply folding where there is PCLMULQDQ).
struct Form {
  const char* name;
  Crc16Form compute;
};
std::vector<Form> AvailableForms() {
  std::vector<Form> forms{{"chosen", ComputeCrc16}, {"tables", ComputeCrc16Tables}};
  if (Crc16Form folded = FoldedCrc16Form()) forms.push_back({"folded", folded});
  return forms;
}

TEST(Crc16, EveryFormGivesTheReferenceValues) {
  const auto* check = reinterpret_cast<const std::uint8_t*>("123456789");
  std::vector<std::uint8_t> datagram(1948);
  for (std::size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<std::uint8_t>(i * 31 + 7);
  for (const Form& form : AvailableForms()) {
    EXPECT_EQ(form.compute(0, check, 9), 0xBB3D) << form.name;
    EXPECT_EQ(form.compute(0, datagram.data(), 1948), 0x849B) << form.name;
    EXPECT_EQ(form.compute(0x1234, nullptr, 100), 0x1234) << form.name;
  }
}

// Eight-byte steps, 16- and 64-byte folds and the byte tail agree with the
// register shifted one bit at a time, whatever the length (every one across
// the folds' boundaries), the alignment and the start value.
TEST(Crc16, EveryLengthAndStartValueMatchesTheBitwiseRegister) {
  const auto bitwise = [](std::uint16_t crc, const std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      crc ^= data[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : crc >> 1;
    }
    return crc;
  };
  std::vector<std::uint8_t> bytes(2000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 97 + 13);
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t length = 0; length <= 300; ++length) lengths.push_back(length);
  for (const std::uint32_t length : {511u, 512u, 513u, 1023u, 1024u, 1025u, 1947u, 1948u}) lengths.push_back(length);
  for (const Form& form : AvailableForms()) {
    for (const std::uint16_t start : {0x0000, 0xFFFF, 0x8A21}) {
      for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
        for (const std::uint32_t length : lengths) {
          const std::uint8_t* data = bytes.data() + offset;
          ASSERT_EQ(form.compute(start, data, length), bitwise(start, data, length))
              << form.name << " length " << length << " start " << start << " offset " << offset;
        }
      }
    }
  }
}

}  // namespace
}  // namespace orun
