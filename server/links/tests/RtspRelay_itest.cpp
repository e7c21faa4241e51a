// A source pulled into its queues and served again by the RTSP server's
// media factory: a second pull (rtspsrc, a real RTSP client) of
// "_client.12_?_client.3_" receives the source's H.264 and PCMU.
#include <gst/rtsp-server/rtsp-server.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/links/CRtspStreamPairs.h"
#include "server/links/CStreamQueueSource.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/RelayMediaFactory.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using TakeResult = CStreamQueueSource::TakeResult;

class RtspRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "GStreamer pulls are not run under ThreadSanitizer";
#endif
    setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
    gst_init(nullptr, nullptr);
    m_ready = true;
  }
  void TearDown() override {
    if (!m_ready) return;
    m_media.Run([this] {
      for (int index : {3, 5}) {
        if (m_pairs.Pair(index)->client != nullptr) m_pairs.Pair(index)->client->ShutdownStream();
      }
      if (m_serverSource != nullptr) {
        g_source_destroy(m_serverSource);
        g_source_unref(m_serverSource);
      }
      if (m_server != nullptr) g_object_unref(m_server);
    });
  }
  // The RTSP server on a free port, its one mount the relay factory.
  std::uint16_t Serve(const char* mount) {
    std::uint16_t port = 0;
    m_media.Run([&] {
      m_server = gst_rtsp_server_new();
      gst_rtsp_server_set_address(m_server, "127.0.0.1");
      gst_rtsp_server_set_service(m_server, "0");
      GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(m_server);
      gst_rtsp_mount_points_add_factory(mounts, mount, NewRelayMediaFactory(m_pairs, m_media.Context()));
      g_object_unref(mounts);
      m_serverSource = gst_rtsp_server_create_source(m_server, nullptr, nullptr);
      if (m_serverSource == nullptr) return;
      g_source_attach(m_serverSource, m_media.Context());
      port = static_cast<std::uint16_t>(gst_rtsp_server_get_bound_port(m_server));
    });
    return port;
  }
  void Pull(int index, const std::string& url) {
    tagRtspStreamPair* pair = m_pairs.Pair(index);
    pair->name = "Source " + std::to_string(index);
    m_media.Run([&] { LiveMediaRtspClient::Create(m_media.Context(), *pair, url, 0); });
  }

  bool m_ready = false;
  test::CTempFolder m_folder;
  CRtspStreamPairs m_pairs;
  test::CMediaThread m_media;
  GstRTSPServer* m_server = nullptr;
  GSource* m_serverSource = nullptr;
};

TEST_F(RtspRelayTest, AViewerOfTheServerGetsTheSourcesFramesThroughItsQueues) {
  test::CTestRtspSource source;
  source.Start(3, m_folder.Path() + "source.log", {"--audio"});
  tagRtspStreamPair* pulled = m_pairs.Pair(3);
  // The source's queues learn their codecs from a first pull with a viewer.
  {
    CStreamQueueSource first(*pulled->videoQueue, "video");
    Pull(3, "rtsp://127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.3_");
    ASSERT_TRUE(test::WaitFor([&] { return pulled->state.load() == kRtspPairPlaying; }));
  }
  const std::uint16_t port = Serve("/_client.12_");
  ASSERT_NE(port, 0);
  test::CTraceCapture trace;
  tagRtspStreamPair* viewer = m_pairs.Pair(5);
  CStreamQueueSource video(*viewer->videoQueue, "video");
  CStreamQueueSource audio(*viewer->audioQueue, "audio");
  Pull(5, "rtsp://127.0.0.1:" + std::to_string(port) + "/_client.12_?_client.3_");
  ASSERT_TRUE(test::WaitFor([&] { return viewer->state.load() == kRtspPairPlaying; })) << trace.All();
  EXPECT_EQ(viewer->videoQueue->CodecName(), "H264");
  EXPECT_EQ(viewer->audioQueue->CodecName(), "PCMU");
  std::vector<std::uint8_t> bytes(200000);
  int frames[2] = {0, 0};
  ASSERT_TRUE(test::WaitFor([&] {
    CStreamQueueSource::Frame frame;
    CStreamQueueSource* readers[] = {&video, &audio};
    for (int i = 0; i < 2; ++i) {
      while (readers[i]->Take(bytes.data(), static_cast<std::uint32_t>(bytes.size()), frame) == TakeResult::Frame) {
        ++frames[i];
      }
    }
    return frames[0] >= 30 && frames[1] >= 20;
  })) << frames[0] << " " << frames[1];
  EXPECT_EQ(pulled->videoQueue->ReaderCount(), 1) << "the served media's own reader";

  // The viewer leaves (TEARDOWN): its media and its readers go.
  m_media.Run([&] { viewer->client->ShutdownStream(); });
  EXPECT_TRUE(test::WaitFor([&] { return pulled->videoQueue->ReaderCount() == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return pulled->audioQueue->ReaderCount() == 0; }));
}

}  // namespace
}  // namespace orun
