#include "server/links/GStreamerTrace.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orun
