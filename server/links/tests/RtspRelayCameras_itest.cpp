// Cameras of other kinds and many viewers, as a raw RTSP reader sees the
// relay on the wire: a camera with two video streams is relayed with its
// first only (said in the log); one whose video cannot be relayed (Motion
// JPEG) refuses viewers 503 naming its codec, logged once; a hundred viewers
// at once are fifty served and fifty refused 503; frames the media thread
// takes in a burst keep the camera's spacing.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/links/CRelayAdmissions.h"
#include "server/links/CStreamQueue.h"
#include "server/links/tests/RtspCameraRelayFixture.h"
#include "tests/support/RawRtspViewer.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Transport = test::CRawRtspViewer::Transport;
using RtspRelayCameras = test::RtspCameraRelayFixture;

// 40 ms at 90 kHz, and the 1 ms a step may lose while a late first frame's
// lead is worked back.
constexpr double kFrameTicks = 3600;
constexpr double kSlewTicks = 90;

// Steps between the RTP timestamps of successive whole frames (the first
// and last may be cut by the reading's ends).
std::vector<std::uint32_t> FrameSteps(const std::vector<test::RtpPacket>& packets) {
  std::vector<std::uint32_t> starts;
  for (const test::RtpPacket& packet : packets) {
    if (starts.empty() || starts.back() != packet.timestamp) starts.push_back(packet.timestamp);
  }
  std::vector<std::uint32_t> steps;
  for (std::size_t f = 2; f + 1 < starts.size(); ++f) steps.push_back(starts[f] - starts[f - 1]);
  return steps;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(RtspRelayCameras, ACameraWithTwoVideoStreamsIsRelayedWithItsFirstOnly) {
  test::CTraceCapture trace;
  // The first stream 25 frames/s, the second 10: frames of both in one
  // medium would break the even steps.
  const std::string url = ServeCamera({"--bars", "--audio", "--second-video"});
  EXPECT_EQ(trace.Count("[Source 3] Only the first video stream of the RTSP Video Source is relayed: "
                        "stream 3 (H264) is not"),
            1)
      << trace.All();
  test::CRawRtspViewer viewer;
  ASSERT_TRUE(viewer.Connect(m_relayPort));
  std::string error;
  ASSERT_TRUE(viewer.Play(url, Transport::Interleaved, error)) << error;
  EXPECT_EQ(Occurrences(viewer.Description(), "m=video "), 1) << viewer.Description();
  EXPECT_EQ(Occurrences(viewer.Description(), "m=audio "), 1) << viewer.Description();
  const std::vector<std::uint32_t> steps = FrameSteps(viewer.ReadRtp(2000));
  ASSERT_GE(steps.size(), 30u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], kFrameTicks, kSlewTicks) << "frame " << i;
}

TEST_F(RtspRelayCameras, ACameraWhoseVideoCannotBeRelayedIsRefused503NamingItsCodecLoggedOnce) {
  test::CTraceCapture trace;
  const std::string url = ServeCamera({"--mjpeg", "--audio"});
  tagRtspStreamPair* pair = m_pairs.Pair(3);
  EXPECT_EQ(pair->videoQueue->UnrelayableCodec(), "JPEG");
  // Pulled again: said no more.
  m_media.Run([&] {
    if (pair->client != nullptr) pair->client->ShutdownStream();
  });
  ASSERT_TRUE(test::WaitFor([&] { return pair->state.load() != kRtspPairStopped; }));
  m_media.Run([&] { LiveMediaRtspClient::Create(m_media.Context(), *pair, m_cameraUrl, 0); });
  ASSERT_TRUE(test::WaitFor([&] { return pair->state.load() == kRtspPairPlaying; }));
  EXPECT_EQ(trace.Count("[Source 3] The video of the RTSP Video Source cannot be relayed ... Video Codec: JPEG"), 1)
      << trace.All();
  EXPECT_EQ(trace.Count("no depayloader for this codec"), 1) << trace.All();
  test::CRawRtspViewer viewer;
  ASSERT_TRUE(viewer.Connect(m_relayPort));
  const test::RtspAnswer answer = viewer.Request("DESCRIBE", url, "Accept: application/sdp\r\n");
  EXPECT_EQ(answer.text.rfind("RTSP/1.0 503 Video Not Relayed: JPEG\r\n", 0), 0u) << answer.text;
}

TEST_F(RtspRelayCameras, AHundredViewersAtOnceAreFiftyServedAndTheRest503) {
  constexpr int kViewers = 100;
  const std::string url = ServeCamera({});
  // Each viewer describes and holds its connection until every one has its answer.
  std::promise<void> allAnswered;
  std::shared_future<void> release = allAnswered.get_future().share();
  std::vector<std::future<int>> statuses;
  std::vector<std::promise<void>> answered(kViewers);
  for (int i = 0; i < kViewers; ++i) {
    statuses.push_back(std::async(std::launch::async, [&, i] {
      test::CRawRtspViewer viewer;
      int status = -1;
      if (viewer.Connect(m_relayPort)) {
        status = viewer.Request("DESCRIBE", url, "Accept: application/sdp\r\n", 30000).status;
      }
      answered[static_cast<std::size_t>(i)].set_value();
      release.wait();
      return status;
    }));
  }
  for (auto& a : answered) a.get_future().wait();
  const int admitted = m_pairs.Pair(3)->videoQueue->ReaderCount();
  allAnswered.set_value();
  int served = 0;
  int refused = 0;
  for (auto& status : statuses) {
    const int s = status.get();
    served += s == 200 ? 1 : 0;
    refused += s == 503 ? 1 : 0;
  }
  EXPECT_EQ(served, CRelayAdmissions::kViewersPerSource);
  EXPECT_EQ(refused, kViewers - CRelayAdmissions::kViewersPerSource);
  EXPECT_EQ(admitted, CRelayAdmissions::kViewersPerSource);
  // Their places are free again once they have gone.
  EXPECT_TRUE(test::WaitFor([&] { return m_pairs.Pair(3)->videoQueue->ReaderCount() == 0; }));
  test::CRawRtspViewer next;
  ASSERT_TRUE(next.Connect(m_relayPort));
  EXPECT_EQ(next.Request("DESCRIBE", url, "Accept: application/sdp\r\n").status, 200);
}

TEST_F(RtspRelayCameras, FramesTakenInABurstKeepTheCamerasSpacing) {
  const std::string url = ServeCamera({"--bars"});
  test::CRawRtspViewer viewer;
  ASSERT_TRUE(viewer.Connect(m_relayPort));
  std::string error;
  ASSERT_TRUE(viewer.Play(url, Transport::Udp, error)) << error;
  // The media thread held, as on a loaded machine: the frames that came
  // meanwhile are taken at once.
  auto held = std::async(std::launch::async, [&] {
    for (int i = 0; i < 3; ++i) {
      m_media.Run([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  const std::vector<test::RtpPacket> packets = viewer.ReadRtp(2500);
  held.get();
  const std::vector<std::uint32_t> steps = FrameSteps(packets);
  ASSERT_GE(steps.size(), 40u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], kFrameTicks, kSlewTicks) << "frame " << i;
}

}  // namespace
}  // namespace orun
