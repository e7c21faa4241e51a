// A camera that is down is tried again at every source check, quietly: its
// outage is traced once (our lines and GStreamer's), a pull that plays ends
// it, and a camera lost later starts a new one, traced once again.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/log/CDebugFilter.h"
#include "server/links/CStreamQueueSource.h"
#include "server/links/GStreamerTrace.h"
#include "server/links/tests/RtspRelayFixture.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

class RtspSourceOutage : public test::RtspRelayFixture {
 protected:
  void SetUp() override {
    RtspRelayFixture::SetUp();
    if (IsSkipped()) return;
    TraceGStreamerWarnings();
    const std::uint32_t everything = 0xFFFFFFFFu;  // the pulls' information lines reach the capture
    DebugFilter().SetFilters(1, &everything, false);
  }
  ~RtspSourceOutage() override { DebugFilter().SetFilters(0, nullptr, false); }
};

TEST_F(RtspSourceOutage, ADeadCamerasRetriesAreTracedOncePerOutage) {
  test::CTraceCapture trace;
  {
    // The dead camera: its port takes connections and closes them
    // unanswered; then it refuses them.
    test::CRawTcpPeer dead;
    const std::uint16_t deadPort = dead.Listen();
    ASSERT_NE(deadPort, 0);
    std::atomic<int> attempts{0};
    std::atomic<bool> stop{false};
    std::thread answering([&] {
      while (!stop) {
        if (!dead.AcceptOne(50)) continue;
        ++attempts;
        dead.Close();
      }
    });
    CheckSource(3, "127.0.0.1:" + std::to_string(deadPort) + "/_client.3_");
    const bool failed = test::WaitFor([&] { return trace.Count("Failed to get an SDP description") == 1; });
    // The failed pull ends on the media thread right after its line; its
    // streaming thread may still be tracing until then, and GStreamer's
    // lines of the first attempt are all in once the second has begun.
    m_media.Run([] {});
    const bool again = failed && test::WaitFor([&] { return attempts >= 2; });
    const int gstreamerLines = trace.Count("GStreamer ");
    const bool retried = again && test::WaitFor([&] { return attempts >= 4; });
    stop = true;
    answering.join();
    ASSERT_TRUE(failed && retried) << attempts << trace.All();
    EXPECT_GT(gstreamerLines, 0) << "GStreamer's lines of the first attempt";
    EXPECT_EQ(trace.Count("Connecting to RTSP Video Source"), 1) << trace.All();
    EXPECT_EQ(trace.Count("Failed to get an SDP description"), 1) << trace.All();
    EXPECT_EQ(trace.Count("GStreamer "), gstreamerLines) << trace.All();
  }

  // The camera is back: the pull plays. Lost again, a new outage is traced once.
  test::CTestRtspSource camera;
  camera.Start(3, m_folder.Path() + "camera.log");
  m_media.Run([&] { m_checkSetting.uri = "127.0.0.1:" + std::to_string(camera.rtspPort) + "/_client.3_"; });
  ASSERT_TRUE(test::WaitFor([&] { return m_pairs.Pair(3)->state.load() == kRtspPairPlaying; }))
      << m_pairs.Pair(3)->state.load() << " " << camera.Output() << trace.All();
  EXPECT_EQ(trace.Count("Media Stream started"), 1);
  camera.process.Stop();
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("RTSP Video Source lost") == 1; })) << trace.All();
  const int afterLoss = trace.Count("GStreamer ");
  const std::string connections = std::to_string(trace.Count("Connecting to RTSP Video Source"));
  // Retries of the lost camera, brought on by a viewer: each pull is made
  // (state 2) and fails.
  tagRtspStreamPair* pair = m_pairs.Pair(3);
  CStreamQueueSource viewer(*pair->videoQueue, "video");
  int retries = 0;
  std::uint32_t last = pair->state.load();
  EXPECT_TRUE(test::WaitFor([&] {
    const std::uint32_t now = pair->state.load();
    if (now != last && now == kRtspPairConnecting) ++retries;
    last = now;
    return retries >= 3;
  })) << retries;
  EXPECT_EQ(trace.Count("GStreamer "), afterLoss) << trace.All();
  EXPECT_EQ(std::to_string(trace.Count("Connecting to RTSP Video Source")), connections) << trace.All();
  EXPECT_EQ(trace.Count("RTSP Video Source lost"), 1) << trace.All();
}

}  // namespace
}  // namespace orun
