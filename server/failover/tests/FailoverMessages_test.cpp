/*
 * Runs CheckFailoverPayload over chosen ids, sizes and counts, and then over random bytes. Two
 * builders make payloads whose claimed size or count can differ from the bytes that follow, which
 * is how a row gets past the plain size test to a count verdict. The random test hands over
 * buffers of the exact length, so a read past the end would leave the allocation.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "server/failover/FailoverMessages.h"

namespace orun {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The size is written little-endian into bytes 44 to 47 and is independent of dataBytes, so a
// payload can claim 11 bytes and carry 10.
Bytes FileResponse(std::uint32_t sizeField, std::size_t dataBytes) {
  Bytes payload(kFailoverFileResponseHeadBytes + dataBytes, 0);
  payload[44] = static_cast<std::uint8_t>(sizeField);
  payload[45] = static_cast<std::uint8_t>(sizeField >> 8);
  payload[46] = static_cast<std::uint8_t>(sizeField >> 16);
  payload[47] = static_cast<std::uint8_t>(sizeField >> 24);
  return payload;
}

// A 16-bit count, low byte first, stands before 4 bytes per pair; count 3 with 2 pairs gives 10
// bytes that announce 14.
Bytes ListenUpdate(std::uint16_t count, std::size_t pairs) {
  Bytes payload(2 + 4 * pairs, 0);
  payload[0] = static_cast<std::uint8_t>(count);
  payload[1] = static_cast<std::uint8_t>(count >> 8);
  return payload;
}

TEST(FailoverMessages, CheckEveryPayloadAgainstItsShape) {
  struct Row {
    std::uint16_t id;
    Bytes payload;
    PayloadCheck expected;
  };
  // The limit outranks the match: 80001 claimed bytes that are all present are still CountTooLarge
  // for 7005, while 7009 accepts 480000.
  const Row rows[] = {
      {7001, Bytes(16), PayloadCheck::Ok},
      {7001, Bytes(15), PayloadCheck::WrongSize},
      {7002, Bytes(17), PayloadCheck::WrongSize},
      {7002, {}, PayloadCheck::WrongSize},
      {7004, Bytes(42), PayloadCheck::Ok},
      {7008, Bytes(40), PayloadCheck::WrongSize},
      {7005, FileResponse(10, 10), PayloadCheck::Ok},
      {7005, FileResponse(0, 0), PayloadCheck::Ok},
      {7005, FileResponse(11, 10), PayloadCheck::CountMismatch},
      {7005, FileResponse(80001, 80001), PayloadCheck::CountTooLarge},
      {7009, FileResponse(480000, 480000), PayloadCheck::Ok},
      {7009, FileResponse(0xFFFFFFFF, 4), PayloadCheck::CountTooLarge},
      {7005, Bytes(47), PayloadCheck::WrongSize},
      {7006, ListenUpdate(2, 2), PayloadCheck::Ok},
      {7007, ListenUpdate(201, 201), PayloadCheck::CountTooLarge},
      {7006, ListenUpdate(3, 2), PayloadCheck::CountMismatch},
      {7006, Bytes(1), PayloadCheck::WrongSize},
      {7010, Bytes(16), PayloadCheck::Ok},
      {7010, Bytes(8), PayloadCheck::WrongSize},
      {7011, Bytes(260), PayloadCheck::Ok},
      {7011, Bytes(259), PayloadCheck::WrongSize},
      {7003, Bytes(16), PayloadCheck::UnknownId},
      // Other ids go to the control catalogue.
      {2009, Bytes(86), PayloadCheck::Ok},
      {2009, Bytes(85), PayloadCheck::WrongSize},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CheckFailoverPayload(row.id, 0, row.payload.data(), row.payload.size()), row.expected)
        << row.id << " with " << row.payload.size() << " bytes";
  }
  // The length 16 would pass for 7001, so the null pointer alone causes the refusal.
  EXPECT_EQ(CheckFailoverPayload(7001, 0, nullptr, 16), PayloadCheck::WrongSize);
  EXPECT_STREQ(FailoverMessageName(7002), "FAILOVER_STATUS_RESPONSE");
  EXPECT_STREQ(FailoverMessageName(2), "APPLICATION_COMPATIBILITY_RESPONSE");
}

TEST(FailoverMessages, RandomPayloadsAreJudgedWithoutReadingBeyondThem) {
  // The seed differs from run to run, so the assertion prints it to let a failing run be repeated.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const std::uint16_t ids[] = {7001, 7002, 7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011, 2001, 2011};
  for (int i = 0; i < 20000; ++i) {
    const std::uint16_t id = ids[random() % std::size(ids)];
    Bytes payload(random() % 300);
    for (std::uint8_t& b : payload) b = static_cast<std::uint8_t>(random());
    const PayloadCheck check =
        CheckFailoverPayload(id, static_cast<std::uint16_t>(random()), payload.data(), payload.size());
    // For the other ids the test is that the call returns without reading outside the buffer.
    if (check == PayloadCheck::Ok && (id == 7001 || id == 7010)) {
      ASSERT_EQ(payload.size(), 16u) << "SEED=" << seed;
    }
  }
}

}  // namespace
}  // namespace orun
