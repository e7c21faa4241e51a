// A video pipeline playing from a raw camera on loopback that answers its
// DESCRIBE with a header line that never ends: closing the video, as the
// panel does on the user-interface thread, still comes within a bound.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PlatformLog.h"
#include "platform/video/CGstVideoPipeline.h"
#include "tests/support/RawRtspCamera.h"
#include "tests/support/Sanitizers.h"

namespace orun {
namespace {

std::mutex g_linesLock;
std::vector<std::string> g_lines;  // under g_linesLock

void KeepLine(const char* line) {
  std::lock_guard<std::mutex> hold(g_linesLock);
  g_lines.emplace_back(line);
}

class GstVideoPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORUN_SKIP_GSTREAMER_UNDER_TSAN();
    gst_init(nullptr, nullptr);
    SetPlatformLogHook(KeepLine);
  }
  void TearDown() override {
    SetPlatformLogHook(nullptr);
    std::lock_guard<std::mutex> hold(g_linesLock);
    g_lines.clear();
  }
  static int CountLines(const std::string& line) {
    std::lock_guard<std::mutex> hold(g_linesLock);
    int count = 0;
    for (const std::string& kept : g_lines) count += kept == line ? 1 : 0;
    return count;
  }
};

// The panel closes a video (its frame closed, or every one as Deskset
// quits) with Stop and then lets the pipeline go; the pipeline's end alone
// stops it too.
TEST_F(GstVideoPipelineTest, ClosingTheVideoEndsWithinItsBoundWhileTheCameraSendsAHeaderLineWithoutEnd) {
  struct Case {
    VideoStreamingMethod method;
    bool stopFirst;
    const char* name;
  };
  const Case cases[] = {
      {VideoStreamingMethod::RtpOverUdp, true, "over UDP, Stop then the pipeline's end"},
      {VideoStreamingMethod::RtpOverRtsp, false, "over the RTSP connection, the pipeline's end alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CRawRtspCamera camera;
    const std::uint16_t port = camera.Listen();
    ASSERT_NE(port, 0);
    const std::string location = "rtsp://127.0.0.1:" + std::to_string(port) + "/cam";
    std::string failedCall;
    std::unique_ptr<CGstVideoPipeline> pipeline =
        CGstVideoPipeline::Create(location, c.method, "fakesink", 0, &failedCall);
    ASSERT_NE(pipeline, nullptr) << failedCall;
    ASSERT_TRUE(pipeline->Play(&failedCall)) << failedCall;
    std::string cseq;
    ASSERT_FALSE(camera.AnswerUntilDescribe(&cseq).empty());
    ASSERT_TRUE(camera.SendEndlessHeaderLine(cseq)) << camera.SentBytes() << " bytes sent";
    const long tookMs = test::MillisecondsToEnd(
        [&] {
          if (c.stopFirst) pipeline->Stop();
          pipeline.reset();
        },
        test::kHeldPullEndBoundMs, [&] { camera.Close(); });
    EXPECT_LT(tookMs, test::kHeldPullEndBoundMs) << "closing the video";
    EXPECT_EQ(CountLines("***ERROR*** video stream " + location +
                         " held the end of its session: its connection was shut down"),
              1)
        << "one line for the stop that cut the connection, none for the end's own";
  }
}

}  // namespace
}  // namespace orun
