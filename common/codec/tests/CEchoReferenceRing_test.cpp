/*
 * Checks a ring of audio frames that Store fills and TakeOldest empties in order of arrival.
 * Allocate must come first, and the first frame accepted after it brings two silent frames ahead
 * of it, which delay the reader by two frames.
 */
#include "common/codec/CEchoReferenceRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace orun {
namespace {

TEST(CEchoReferenceRing, LeadsWithTwoSilentFramesAndRestartsWhenFull) {
  CEchoReferenceRing ring;
  std::vector<std::int16_t> frame(320), out(320);
  ring.Store(frame.data(), frame.size());
  EXPECT_EQ(ring.Held(), 0u);  // nothing before Allocate
  ring.Allocate();
  for (int i = 1; i <= 18; ++i) {
    std::fill(frame.begin(), frame.end(), static_cast<std::int16_t>(i));
    ring.Store(frame.data(), frame.size());
  }
  // 18 stored frames and the two silent ones fill the ring.
  EXPECT_EQ(ring.Held(), 20u);
  ASSERT_TRUE(ring.TakeOldest(out.data(), out.size()));
  EXPECT_EQ(out[0], 0);
  ASSERT_TRUE(ring.TakeOldest(out.data(), out.size()));
  EXPECT_EQ(out[0], 0);
  ASSERT_TRUE(ring.TakeOldest(out.data(), out.size()));
  EXPECT_EQ(out[0], 1);
  // Fill it up again, then one more frame restarts the ring with it alone.
  for (int i = 0; i < 3; ++i) ring.Store(frame.data(), frame.size());
  EXPECT_EQ(ring.Held(), 20u);
  std::fill(frame.begin(), frame.end(), std::int16_t{99});
  ring.Store(frame.data(), frame.size());
  // A restart discards the 20 held frames and adds no new silent lead.
  EXPECT_EQ(ring.Held(), 1u);
  ASSERT_TRUE(ring.TakeOldest(out.data(), out.size()));
  EXPECT_EQ(out[319], 99);
  EXPECT_FALSE(ring.TakeOldest(out.data(), out.size()));
}

TEST(CEchoReferenceRing, RefusesOversizedFramesAndDropsMismatchedOnes) {
  CEchoReferenceRing ring;
  ring.Allocate();
  std::vector<std::int16_t> big(CEchoReferenceRing::kSlotSamples + 1), frame(160), out(320);
  ring.Store(big.data(), big.size());
  // A refused frame does not bring in the silent lead either.
  EXPECT_EQ(ring.Held(), 0u);
  ring.Store(frame.data(), frame.size());
  EXPECT_EQ(ring.Held(), 3u);
  EXPECT_FALSE(ring.TakeOldest(out.data(), 320));  // a 160-sample frame is not a 320-sample reference
  // The mismatched frame is removed even though the call fails, so it cannot block the reader for
  // good.
  EXPECT_EQ(ring.Held(), 2u);
  ring.Reset();
  EXPECT_EQ(ring.Held(), 0u);
}

}  // namespace
}  // namespace orun
