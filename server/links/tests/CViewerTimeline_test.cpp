#include "server/links/CViewerTimeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orun {
namespace {

constexpr std::int64_t kMs = CViewerTimeline::kMsNs;

TEST(CViewerTimeline, FramesTakenInABurstKeepTheSourcesSpacing) {
  // Frames of a 25 frames/s camera (source times 40 ms apart) taken at these running times.
  const struct {
    const char* name;
    std::vector<std::int64_t> takenMs;
  } cases[] = {
      {"on time", {100, 140, 180, 220, 260, 300}},
      {"held, then taken at once", {100, 140, 480, 480, 480, 480, 480, 480, 480, 480, 500}},
      {"the first ones in a burst", {100, 100, 100, 100, 100, 100}},
      {"late by less than a frame", {100, 152, 181, 239, 260, 333}},
  };
  for (const auto& c : cases) {
    CViewerTimeline timeline;
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < c.takenMs.size(); ++i) {
      times.push_back(timeline.Stamp(7000000 + static_cast<std::int64_t>(i) * 40000, c.takenMs[i] * kMs));
    }
    EXPECT_EQ(times.front(), c.takenMs.front() * kMs) << c.name;
    for (std::size_t i = 1; i < times.size(); ++i) {
      // A burst ahead of the clock is worked back by at most 1 ms a frame.
      EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 40.0 * kMs, 1.0 * kMs) << c.name << ", frame " << i;
    }
  }
}

TEST(CViewerTimeline, ANewPullStartsAfreshAndTimesNeverGoBack) {
  CViewerTimeline timeline;
  EXPECT_EQ(timeline.Stamp(5000000, 1000 * kMs), 1000 * kMs);
  EXPECT_EQ(timeline.Stamp(5040000, 1045 * kMs), 1040 * kMs);
  // A new pull: its times start again near zero.
  EXPECT_EQ(timeline.Stamp(40000, 9000 * kMs), 9000 * kMs);
  EXPECT_EQ(timeline.Stamp(40000, 9002 * kMs), 9001 * kMs) << "a repeated time moves on by 1 ms";
  // A camera that paused 3 s and went on from where its times were is not a new pull.
  EXPECT_EQ(timeline.Stamp(3080000, 12040 * kMs), 12040 * kMs);
  // Times from before the viewer's start are not below its zero.
  CViewerTimeline early;
  EXPECT_EQ(early.Stamp(1000000, 0), 0);
  EXPECT_EQ(early.Stamp(960000, 10 * kMs), 1 * kMs);
}

}  // namespace
}  // namespace orun
