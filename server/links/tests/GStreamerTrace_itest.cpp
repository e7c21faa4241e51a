#include "server/links/GStreamerTrace.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

TEST(GStreamerTrace, WarningsAndErrorsReachTheTraceAndLesserLinesDoNot) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  gst_init(nullptr, nullptr);
  TraceGStreamerWarnings();
  TraceGStreamerWarnings();  // a second call adds no second writer
  GstDebugCategory* category = _gst_debug_category_new("orun-trace-test", 0, "trace test");
  test::CTraceCapture trace;
  GST_CAT_WARNING(category, "the pipe is %s", "slow");
  GST_CAT_ERROR(category, "the pipe broke");
  GST_CAT_INFO(category, "the pipe runs");
  EXPECT_EQ(trace.Count("GStreamer WARN: the pipe is slow (orun-trace-test"), 1) << trace.All();
  EXPECT_EQ(trace.Count("GStreamer ERROR: the pipe broke (orun-trace-test"), 1) << trace.All();
  EXPECT_EQ(trace.Count("the pipe runs"), 0) << trace.All();
}

// A viewer's session met the same few places every time: each place's
// warnings are traced once, then once a minute with how many came; each of
// a place's errors (every camera's failure from one generic place) is.
TEST(GStreamerTrace, EachPlacesWarningsAreTracedOnceThenOnceAMinuteWithTheirCountAndEveryErrorIs) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  gst_init(nullptr, nullptr);
  TraceGStreamerWarnings();
  GstDebugCategory* category = _gst_debug_category_new("orun-place-test", 0, "place test");
  CManualClock clock;
  SetProcessClock(&clock);
  test::CTraceCapture trace;
  const auto warn = [&] { GST_CAT_WARNING(category, "the queue is short"); };  // one place
  const auto fail = [&](int camera) { GST_CAT_ERROR(category, "camera %d is gone", camera); };  // another
  for (int i = 0; i < 5; ++i) warn();
  GST_CAT_WARNING(category, "the clock is late");  // another place
  for (int camera = 1; camera <= 3; ++camera) fail(camera);
  fail(3);
  EXPECT_EQ(trace.Count("the queue is short"), 1) << trace.All();
  EXPECT_EQ(trace.Count("the clock is late"), 1) << trace.All();
  for (const char* error : {"camera 1 is gone", "camera 2 is gone"}) EXPECT_EQ(trace.Count(error), 1) << trace.All();
  EXPECT_EQ(trace.Count("camera 3 is gone"), 2) << trace.All();
  clock.AdvanceMs(kPlaceIntervalMs - 1);
  warn();
  EXPECT_EQ(trace.Count("the queue is short"), 1) << trace.All();
  clock.AdvanceMs(1);
  warn();
  EXPECT_EQ(trace.Count("the queue is short"), 2) << trace.All();
  EXPECT_EQ(trace.Count("; 6 lines of this place since its last)"), 1) << trace.All();
  SetProcessClock(nullptr);
}

}  // namespace
}  // namespace orun
