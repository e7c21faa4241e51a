/*
 * Checks a ten-place store for packets that came too early: Store files a packet under the id in
 * its head, TakeNearest gives back the closest one at or ahead of an expected id, and a full store
 * or a malformed packet is refused. The packet built for a call is gone by the time it is taken,
 * so the store has to keep a copy.
 */
#include "common/net/CPacketResequencer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/Clock.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// A 4-byte head, length then id, low byte first; the length counts the head too, so 10 payload
// bytes give 14.
std::vector<std::uint8_t> Packet(std::uint16_t id, std::uint16_t payloadBytes = 4) {
  const auto length = static_cast<std::uint16_t>(payloadBytes + 4);
  std::vector<std::uint8_t> p(length, 0xAB);
  p[0] = length & 0xFF;
  p[1] = length >> 8;
  p[2] = id & 0xFF;
  p[3] = id >> 8;
  return p;
}

bool Store(CPacketResequencer& r, std::uint16_t id) {
  const auto p = Packet(id);
  return r.Store(p.data(), static_cast<std::uint32_t>(p.size()));
}

// Distance is counted forward modulo 65536: from 10, 11 is 1 ahead and 12 is 2, but 9 is 65535
// ahead and counts as behind.
TEST(CPacketResequencer, TakesNearestAheadAndNeverJustBehind) {
  const struct {
    std::vector<std::uint16_t> stored;
    std::uint16_t expected;
    int result;  // -1: none
  } cases[] = {
      {{12, 11, 9}, 10, 11},
      {{9}, 10, -1},
      {{3, 65534}, 65533, 65534},  // wraps: 65534 is 1 ahead
      {{2, 1}, 65535, 1},          // 1 is 2 ahead across the wrap
      {{7, 7}, 7, 7},
  };
  for (const auto& c : cases) {
    CPacketResequencer r;
    for (auto id : c.stored) ASSERT_TRUE(Store(r, id));
    const std::uint8_t* p = r.TakeNearest(c.expected);
    if (c.result < 0) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(CPacketResequencer::IdOf(p), c.result);
      EXPECT_EQ(r.GetCount(), c.stored.size() - 1);
    }
  }
}

TEST(CPacketResequencer, RefusalsAreTracedWithTheStoredIdsAtMostOncePerIntervalWithTheirCount) {
  CManualClock clock;
  SetProcessClock(&clock);
  CPacketResequencer r;
  for (std::uint16_t id = 0; id < 10; ++id) ASSERT_TRUE(Store(r, id));
  auto refuse = [&](int times) {
    test::CTraceCapture trace;
    for (int i = 0; i < times; ++i) EXPECT_FALSE(Store(r, 10));
    return trace.Lines();
  };
  std::vector<std::string> lines = refuse(1);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "ERROR: Unable to save out of sequence packet!!! ... Occurrences: 1");
  EXPECT_EQ(lines[10], "Postion: 9:, Packet ID: 9");

  EXPECT_TRUE(refuse(50).empty()) << "a flood within the interval is only counted";
  clock.AdvanceMs(CTraceThrottle::kIntervalMs);
  lines = refuse(1);
  ASSERT_EQ(lines.size(), 11u);
  // The 50 silently counted refusals plus this one.
  EXPECT_EQ(lines[0], "ERROR: Unable to save out of sequence packet!!! ... Occurrences: 51");
  // The clock is local, so the process must stop using it before it goes out of scope.
  SetProcessClock(nullptr);

  // Taking one packet frees its place, so id 10 now fits.
  ASSERT_NE(r.TakeById(4), nullptr);
  EXPECT_EQ(r.TakeById(4), nullptr);
  EXPECT_TRUE(Store(r, 10));
}

TEST(CPacketResequencer, MalformedSubPacketsAreRefused) {
  CPacketResequencer r;
  auto big = Packet(1, CPacketResequencer::kSlotBytes);  // 4 bytes too long
  EXPECT_FALSE(r.Store(big.data(), static_cast<std::uint32_t>(big.size())));
  auto p = Packet(2, 10);
  EXPECT_FALSE(r.Store(p.data(), 8));    // length claims more than was received
  EXPECT_FALSE(r.Store(p.data(), 3));    // not even a head
  p[0] = 2;                               // length below the head
  EXPECT_FALSE(r.Store(p.data(), 14));
  EXPECT_EQ(r.GetCount(), 0u);

  const unsigned seed = 99;
  // A fixed seed gives the same random packets on each run.
  std::mt19937 rng(seed);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::uint8_t> bytes(rng() % 1500);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    if (!r.Store(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) continue;
    const std::uint8_t* taken = r.TakeNearest(static_cast<std::uint16_t>(rng()));
    if (taken) {
      ASSERT_LE(CPacketResequencer::LengthOf(taken), CPacketResequencer::kSlotBytes) << "SEED=" << seed;
    }
    // Without this a full store would refuse the rest of the random input.
    if (r.GetCount() == 10) r.Clear();
  }
}

}  // namespace
}  // namespace orun
