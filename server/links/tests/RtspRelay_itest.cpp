// A source pulled into its queues and served again by the RTSP server's
// media factory: a second pull (rtspsrc, a real RTSP client) of
// "_client.12_?_client.3_" receives the source's H.264 and PCMU.
#include <gst/rtsp-server/rtsp-server.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/links/CRelaySessions.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/CStreamQueueSource.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/RelayMediaFactory.h"
#include "server/links/RelayRtspServer.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/RawTcpPeer.h"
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
    ORUN_SKIP_GSTREAMER_UNDER_TSAN();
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
  // The RTSP server on a free port, its sources mounted on first use.
  std::uint16_t Serve() {
    std::uint16_t port = 0;
    m_media.Run([&] {
      m_server = NewRelayRtspServer();
      gst_rtsp_server_set_address(m_server, "127.0.0.1");
      gst_rtsp_server_set_service(m_server, "0");
      GstRTSPMediaFactory* factory = NewRelayMediaFactory(m_pairs, m_media.Context(), m_sessions);
      GstRTSPMountPoints* mounts = NewRelayMountPoints(factory);
      g_object_unref(factory);
      gst_rtsp_server_set_mount_points(m_server, mounts);
      g_object_unref(mounts);
      m_serverSource = gst_rtsp_server_create_source(m_server, nullptr, nullptr);
      if (m_serverSource == nullptr) return;
      g_source_attach(m_serverSource, m_media.Context());
      port = static_cast<std::uint16_t>(gst_rtsp_server_get_bound_port(m_server));
    });
    return port;
  }
  // One request on a raw connection and its answer (headers and body).
  static std::string Ask(std::uint16_t port, const std::string& request) {
    test::CRawTcpPeer peer;
    if (!peer.Connect(port)) return "";
    peer.Send(request.data(), request.size());
    std::string answer;
    test::WaitFor([&] {
      const auto bytes = peer.ReceiveFor(50);
      answer.append(bytes.begin(), bytes.end());
      const std::size_t end = answer.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      const std::size_t lengthAt = answer.find("Content-Length: ");
      if (lengthAt == std::string::npos || lengthAt > end) return true;
      return answer.size() >= end + 4 + std::stoul(answer.substr(lengthAt + 16));
    });
    return answer;
  }
  void Pull(int index, const std::string& url) {
    tagRtspStreamPair* pair = m_pairs.Pair(index);
    pair->name = "Source " + std::to_string(index);
    m_media.Run([&] { LiveMediaRtspClient::Create(m_media.Context(), *pair, url, 0); });
  }

  bool m_ready = false;
  test::CTempFolder m_folder;
  CRtspStreamPairs m_pairs;
  CRelaySessions m_sessions;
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
  const std::uint16_t port = Serve();
  ASSERT_NE(port, 0);
  const std::string base = "rtsp://127.0.0.1:" + std::to_string(port) + "/";
  const std::string described =
      Ask(port, "DESCRIBE " + base + "_client.12_?_client.3_ RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
  EXPECT_EQ(described.rfind("RTSP/1.0 200 OK\r\n", 0), 0u) << described;
  for (const std::string line : {"s=Session streamed by \"Orun Lumicast\"\r\n", "i=Pelliton\r\n",
                                 "a=x-qt-text-nam:Session streamed by \"Orun Lumicast\"\r\n",
                                 "a=x-qt-text-inf:Pelliton\r\n", "m=video ", "m=audio ", "PCMU/8000"}) {
    EXPECT_NE(described.find(line), std::string::npos) << line << described;
  }
  EXPECT_NE(described.find("sprop-parameter-sets=" + pulled->videoQueue->Sprop().substr(0, 8)), std::string::npos)
      << described;
  for (const std::string refused : {"foo", "a/client_3", "client_250", "_client.1000_?_client.3_"}) {
    const std::string answer = Ask(port, "DESCRIBE " + base + refused + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    EXPECT_EQ(answer.rfind("RTSP/1.0 404", 0), 0u) << refused << ": " << answer;
  }
  // A source never received has no codec to describe yet.
  const std::string unknown = Ask(port, "DESCRIBE " + base + "client_7 RTSP/1.0\r\nCSeq: 1\r\n\r\n");
  EXPECT_EQ(unknown.rfind("RTSP/1.0 503", 0), 0u) << unknown;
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
  EXPECT_EQ(trace.Count("addServerMediaSesstion ... _client.12_?_client.3_"), 1) << trace.All();
  EXPECT_EQ(m_sessions.Count(), 1);

  // The viewer leaves (TEARDOWN): its media and its readers go.
  m_media.Run([&] { viewer->client->ShutdownStream(); });
  EXPECT_TRUE(test::WaitFor([&] { return pulled->videoQueue->ReaderCount() == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return pulled->audioQueue->ReaderCount() == 0; }));
  EXPECT_TRUE(test::WaitFor([&] { return m_sessions.Count() == 0; }));
  EXPECT_EQ(trace.Count("removeServerMediaSesstion ... _client.12_?_client.3_"), 1) << trace.All();
}

TEST_F(RtspRelayTest, AQueueWithItsFiftyReadersAnswersTheNextViewer503) {
  tagRtspStreamPair* pair = m_pairs.Pair(3);
  pair->videoQueue->SetCodecName("H264");
  std::vector<std::unique_ptr<CStreamQueueSource>> readers;
  for (int i = 0; i < CStreamQueue::kMaxReaders; ++i) {
    readers.push_back(std::make_unique<CStreamQueueSource>(*pair->videoQueue, "video"));
  }
  const std::uint16_t port = Serve();
  ASSERT_NE(port, 0);
  const std::string request = "DESCRIBE rtsp://127.0.0.1:" + std::to_string(port) + "/client_3 RTSP/1.0\r\nCSeq: 1\r\n\r\n";
  const std::string full = Ask(port, request);
  EXPECT_EQ(full.rfind("RTSP/1.0 503", 0), 0u) << full;
  EXPECT_EQ(m_sessions.Count(), 0);
}

}  // namespace
}  // namespace orun
