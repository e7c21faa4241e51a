#include "common/net/CJitterBufferAdaptation.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

// Feeds one 100-packet window: `late` packets with deviation lateMs, the rest on time.
bool Window(CJitterBufferAdaptation& a, int late, int lateMs, int& jitterMs) {
  bool changed = false;
  for (int i = 0; i < CJitterBufferAdaptation::kWindowPackets; ++i) {
    changed = a.Adjust(i < late ? lateMs : 0, 20, jitterMs, "T") || changed;
  }
  return changed;
}

TEST(CJitterBufferAdaptation, GrowsWhenFourPercentOfAWindowCameTooLate) {
  struct Case {
    int late;
    int lateMs;
    int expectedMs;
  } cases[] = {
      {4, 25, 40},   // 25 ms late rounds up to 40 ms of buffer
      {4, 45, 60},
      {3, 45, 20},   // 3 % is not enough
      {10, 15, 20},  // rounded to 20: not over a 20 ms target
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.late);
    CJitterBufferAdaptation a;
    int jitterMs = 20;
    Window(a, c.late, c.lateMs, jitterMs);
    EXPECT_EQ(jitterMs, c.expectedMs);
  }
}

TEST(CJitterBufferAdaptation, ShrinksToTheLargestLatenessAfterSixQuietWindows) {
  CJitterBufferAdaptation a;
  int jitterMs = 80;
  for (int w = 0; w < 5; ++w) EXPECT_FALSE(Window(a, 2, 25, jitterMs)) << w;
  EXPECT_EQ(jitterMs, 80);
  EXPECT_TRUE(Window(a, 0, 0, jitterMs));
  EXPECT_EQ(jitterMs, 40) << "the largest rounded lateness of the six windows";
  // A window with one packet over the target starts the quiet count again.
  for (int w = 0; w < 5; ++w) Window(a, 0, 0, jitterMs);
  Window(a, 1, 60, jitterMs);
  for (int w = 0; w < 5; ++w) EXPECT_FALSE(Window(a, 0, 0, jitterMs));
  EXPECT_EQ(jitterMs, 40);
}

TEST(CJitterBufferAdaptation, AClientShrinksToTheLastQuietWindowsLateness) {
  CJitterBufferAdaptation a(LatenessMemory::ClearEveryWindow);
  int jitterMs = 80;
  for (int w = 0; w < 5; ++w) EXPECT_FALSE(Window(a, 2, 45, jitterMs)) << w;
  EXPECT_TRUE(Window(a, 2, 25, jitterMs));
  EXPECT_EQ(jitterMs, 40) << "the sixth window alone, not the 60 ms of the earlier ones";
  // Growth is the same for both.
  Window(a, 4, 65, jitterMs);
  EXPECT_EQ(jitterMs, 80);
}

}  // namespace
}  // namespace orun
