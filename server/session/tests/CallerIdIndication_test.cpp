/*
 * Feeds ReadCallerIdIndication byte arrays laid out as a 21-byte number followed by a 31-byte
 * name, 52 bytes in all, and checks what comes out. The cases go from well-formed fields through
 * fields without a NUL and payloads that are too short to random bytes.
 */
#include "server/session/CallerIdIndication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace orun {
namespace {

// Builds a payload with the number from byte 0 and the name from byte 21, cut to their field
// widths. The rest stays zero, so a shorter text ends in a NUL. The offsets do not depend on size,
// so a smaller size must still hold both texts.
std::vector<std::uint8_t> Indication(const std::string& number, const std::string& name, std::size_t size = 52) {
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i = 0; i < number.size() && i < 21; ++i) bytes[i] = static_cast<std::uint8_t>(number[i]);
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) bytes[21 + i] = static_cast<std::uint8_t>(name[i]);
  return bytes;
}

TEST(CallerIdIndication, ReadsBothFieldsUpToTheirNul) {
  CallerIdIndication out;
  const auto bytes = Indication("5551234", "ALICE");
  ASSERT_TRUE(ReadCallerIdIndication(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.number, "5551234");
  EXPECT_EQ(out.name, "ALICE");
}

TEST(CallerIdIndication, FieldsWithoutNulStopAtTheirOwnEnd) {
  std::vector<std::uint8_t> bytes(60, 'X');  // no NUL anywhere, 8 bytes too many
  // A different byte at the start of the name shows that the number stops after bytes 0 to 20 and
  // that the name starts at 21.
  bytes[21] = 'Y';
  CallerIdIndication out;
  ASSERT_TRUE(ReadCallerIdIndication(bytes.data(), bytes.size(), out));
  EXPECT_EQ(out.number, std::string(21, 'X'));
  EXPECT_EQ(out.name, "Y" + std::string(30, 'X'));
}

TEST(CallerIdIndication, ShortOrMissingPayloadsAreRejected) {
  // Filled beforehand, so that the last check can show that a refused payload leaves the number as
  // it was.
  CallerIdIndication out{"keep", "keep"};
  const auto bytes = Indication("1", "2");
  // 51 is one byte short of both fields; the message prints the size that failed.
  for (std::size_t size : {0u, 1u, 21u, 51u}) EXPECT_FALSE(ReadCallerIdIndication(bytes.data(), size, out)) << size;
  EXPECT_FALSE(ReadCallerIdIndication(nullptr, 52, out));
  EXPECT_EQ(out.number, "keep");
}

TEST(CallerIdIndication, RandomPayloadsNeverReadPastTheirFields) {
  // The seed differs from run to run and is printed, so that a failing run can be repeated with
  // the same bytes.
  const unsigned seed = std::random_device{}();
  std::printf("CallerIdIndication random seed: %u\n", seed);
  std::mt19937 random(seed);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 79, on both sides of the 52-byte limit.
    std::vector<std::uint8_t> bytes(random() % 80);
    // At least a third of the bytes are made zero, so that many fields end early while others run
    // to their full width.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
    CallerIdIndication out;
    const bool ok = ReadCallerIdIndication(bytes.data(), bytes.size(), out);
    ASSERT_EQ(ok, bytes.size() >= 52) << "seed " << seed;
    if (ok) {
      ASSERT_LE(out.number.size(), 21u) << "seed " << seed;
      ASSERT_LE(out.name.size(), 31u) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace orun
