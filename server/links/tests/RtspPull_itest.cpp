// Pulls from the test RTSP source (orun-rtsp-source on gst-rtsp-server) on
// loopback, over UDP and tunnelled over HTTP, into the stream queues.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/links/CRtspStreamPairs.h"
#include "server/links/CStreamQueueSource.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/RawRtspCamera.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using TakeResult = CStreamQueueSource::TakeResult;

// Drives one pull at a time through stream pair 3 and checks what comes out at its queues, its
// state and the trace. Pull starts a client on the media thread; from there the test thread
// follows it through the pair's atomic state, while CStreamQueueSource readers take the frames.
// The client pointer is touched only inside m_media.Run, so that the test never races the thread
// that creates and ends the client. Each test ends its pull itself or lets the source end it, and
// TearDown ends one that is left.
class RtspPullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORUN_SKIP_GSTREAMER_UNDER_TSAN();
    // The last argument 0 keeps a value already in the environment, so another source program can
    // be given from outside.
    setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
    m_pair = m_pairs.Pair(3);
    m_pair->name = "Camera 3";
  }
  void TearDown() override {
    // Still null when SetUp left before choosing the pair; there is then no pull to end.
    if (m_pair == nullptr) return;
    m_media.Run([this] {
      if (m_pair->client != nullptr) m_pair->client->ShutdownStream();
    });
  }
  // The url and port are stored in the pair before Create runs, and a tunnelPort of 0 asks for no
  // HTTP tunnel. Create's outcome is read from the pair's state, not from a return value.
  void Pull(const std::string& url, std::uint16_t tunnelPort) {
    m_pair->url = url;
    m_pair->tunnelPort = tunnelPort;
    m_media.Run([&] { LiveMediaRtspClient::Create(m_media.Context(), *m_pair, url, tunnelPort); });
  }
  std::uint32_t State() const { return m_pair->state.load(); }
  // The running pull, as the media thread sees it.
  LiveMediaRtspClient* Client() {
    LiveMediaRtspClient* client = nullptr;
    // The result goes into a local by reference, so this relies on Run returning only once the
    // lambda has run.
    m_media.Run([&] { client = m_pair->client; });
    return client;
  }
  // Frames of a viewer until n have come or the source ended.
  static std::vector<CStreamQueueSource::Frame> TakeFrames(CStreamQueueSource& viewer, std::size_t n,
                                                           std::vector<std::vector<std::uint8_t>>* data,
                                                           bool* ended) {
    std::vector<CStreamQueueSource::Frame> frames;
    // One buffer serves every Take; a frame's bytes are overwritten by the next, so a caller that
    // wants them passes data and gets copies cut to frame.size.
    std::vector<std::uint8_t> bytes(200000);
    // The wait's own result is dropped: on a timeout the frames so far are returned, so callers
    // must check the count or the ended flag.
    test::WaitFor([&] {
      CStreamQueueSource::Frame frame;
      TakeResult result;
      // Drains all that is queued before looking at n, so more than n frames may come back. A
      // result other than Frame stops the drain, and the next poll tries again.
      while ((result = viewer.Take(bytes.data(), static_cast<std::uint32_t>(bytes.size()), frame)) ==
             TakeResult::Frame) {
        frames.push_back(frame);
        if (data != nullptr) data->emplace_back(bytes.begin(), bytes.begin() + frame.size);
      }
      // Without an ended pointer the end of the source is not noted, and only n frames or the
      // timeout finish the wait.
      if (result == TakeResult::EndOfStream && ended != nullptr) *ended = true;
      return frames.size() >= n || (ended != nullptr && *ended);
    });
    return frames;
  }

  test::CTempFolder m_folder;
  CRtspStreamPairs m_pairs;
  test::CMediaThread m_media;
  tagRtspStreamPair* m_pair = nullptr;
};

TEST_F(RtspPullTest, PullsH264AndPcmuInOrderOverUdpAndTunnelledOverHttp) {
  const struct {
    bool tunnel;
    const char* transport;  // as the source reports the SETUP
  } cases[] = {{false, " UDP: "}, {true, " HTTP tunnel: "}};
  // Both rounds use the same pair, so the second also shows that a pair can be pulled again after
  // its pull was shut down.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transport);
    test::CTestRtspSource source;
    source.Start(3, m_folder.Path() + (c.tunnel ? "http.log" : "udp.log"), {"--audio"});
    test::CTraceCapture trace;
    CStreamQueueSource video(*m_pair->videoQueue, "video");
    CStreamQueueSource audio(*m_pair->audioQueue, "audio");
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.3_?_client.3_";
    Pull(url, c.tunnel ? source.httpPort : 0);
    EXPECT_EQ(State(), kRtspPairConnecting);
    ASSERT_TRUE(test::WaitFor([&] { return State() == kRtspPairPlaying; })) << trace.All() << source.process.LogTail();
    EXPECT_EQ(m_pair->videoQueue->CodecName(), "H264");
    EXPECT_EQ(m_pair->audioQueue->CodecName(), "PCMU");
    EXPECT_FALSE(m_pair->videoQueue->Sprop().empty());
    // Traced when the video pad is linked, which may come after the first
    // packet of the audio has started the play.
    EXPECT_TRUE(test::WaitFor([&] { return trace.Count(m_pair->videoQueue->Sprop()) == 1; }))
        << "traced as it is stored" << trace.All();
    EXPECT_EQ(trace.Count("[Camera 3] Media Stream started ... URL: " + url + ", Video Codec: H264, Audio Codec: PCMU"),
              1)
        << trace.All();
    // One SETUP for the video and one for the audio, both over the transport asked for: neither
    // stream fell back to the other.
    EXPECT_EQ(test::CountLines(source.Output(), c.transport), 2) << source.Output();

    std::vector<std::vector<std::uint8_t>> nals;
    const auto frames = TakeFrames(video, 30, &nals, nullptr);
    ASSERT_GE(frames.size(), 30u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      ASSERT_GE(nals[i].size(), 4u);
      // Either start code will do: 00 00 01 has its 1 at index 2, 00 00 00 01 at index 3. The size
      // check above keeps index 3 in range.
      EXPECT_TRUE(nals[i][0] == 0 && nals[i][1] == 0 && (nals[i][2] == 1 || nals[i][3] == 1)) << "a NAL unit";
      if (i == 0) continue;
      const auto t = [&](std::size_t k) {
        // Seconds and microseconds as one number: 2 s and 500 us give 2000500.
        return frames[k].presentationSeconds * 1000000 + frames[k].presentationMicroseconds;
      };
      // Equal times are allowed, as several NAL units can belong to one picture.
      EXPECT_GE(t(i), t(i - 1)) << "frames in order with their presentation times";
    }
    // The steps above would also pass if the time stood still; this asks that it moved on.
    EXPECT_GT(frames.back().presentationSeconds * 1000000 + frames.back().presentationMicroseconds,
              frames.front().presentationSeconds * 1000000 + frames.front().presentationMicroseconds);
    std::vector<std::vector<std::uint8_t>> tones;
    ASSERT_GE(TakeFrames(audio, 20, &tones, nullptr).size(), 20u);
    // 8000 samples a second at one byte each make 160 bytes in 20 ms.
    EXPECT_EQ(tones.front().size(), 160u) << "20 ms of G.711";

    m_media.Run([&] { m_pair->client->ShutdownStream(); });
    // Checked without a wait: the state and the client pointer must be settled by the time
    // ShutdownStream returns.
    EXPECT_EQ(State(), kRtspPairStopped);
    EXPECT_EQ(Client(), nullptr);
    EXPECT_EQ(m_pair->videoQueue->CodecName(), "H264") << "kept for later viewers";
    // The camera sees the end as ever: a TEARDOWN, its connection left to rtspsrc.
    EXPECT_TRUE(test::WaitFor([&] { return test::CountLines(source.Output(), "TEARDOWN ") == 1; }))
        << source.Output();
    EXPECT_EQ(trace.Count("held the end of its session"), 0) << trace.All();
  }
}

TEST_F(RtspPullTest, TheSourceEndingGivesEveryReaderTheEndOfStream) {
  test::CTestRtspSource source;
  source.Start(3, m_folder.Path() + "source.log", {"--audio", "--seconds", "2"});
  CStreamQueueSource video(*m_pair->videoQueue, "video");
  CStreamQueueSource audio(*m_pair->audioQueue, "audio");
  // A second reader of the same video queue. The readers are drained one after another, so its
  // frames show that the first reader did not take them away from it.
  CStreamQueueSource second(*m_pair->videoQueue, "video");
  test::CTraceCapture trace;
  Pull("rtsp://127.0.0.1:" + std::to_string(source.rtspPort) + "/_client.3_", 0);
  for (CStreamQueueSource* viewer : {&video, &audio, &second}) {
    bool ended = false;
    // Far more frames than two seconds can bring, so only the end of the stream or the timeout
    // finishes the wait.
    const auto frames = TakeFrames(*viewer, 1000000, nullptr, &ended);
    EXPECT_TRUE(ended) << trace.All();
    EXPECT_GT(frames.size(), 10u);
  }
  ASSERT_TRUE(test::WaitFor([&] { return State() == kRtspPairStopped; }));
  EXPECT_EQ(trace.Count("[Camera 3] Media Stream stopped"), 1);
  std::uint32_t inUse = 0, allocated = 0;
  m_pairs.VideoPool().GetUsage(inUse, allocated);
  // The three readers still exist here, so the buffers must have gone back to the pool without
  // waiting for their destruction.
  EXPECT_EQ(inUse, 0u);
}

TEST_F(RtspPullTest, ADescribeAnsweredNotFoundLeavesBothCodecNamesEmpty) {
  // Names as an earlier pull would leave them: finding them empty later proves that the failed
  // pull cleared them, not that they were never set.
  m_pair->videoQueue->SetCodecName("H264");
  m_pair->audioQueue->SetCodecName("PCMU");
  test::CRawRtspCamera camera;
  const std::uint16_t port = camera.Listen();
  ASSERT_NE(port, 0);
  // The query is there to show that the request line carries the URL whole.
  const std::string url = "rtsp://127.0.0.1:" + std::to_string(port) + "/cam?x=1";
  Pull(url, 0);
  std::string cseq;
  const std::string describe = camera.AnswerUntilDescribe(&cseq);
  ASSERT_FALSE(describe.empty());
  // The answer repeats the CSeq of the DESCRIBE, by which RTSP matches an answer to its request.
  camera.Send("RTSP/1.0 404 Not Found\r\nCSeq: " + cseq + "\r\n\r\n");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(describe.rfind("DESCRIBE " + url + " RTSP/1.0\r\n", 0), 0u) << describe;
  EXPECT_NE(describe.find("\r\nUser-Agent: Lumicast.exe (LIVE555 Streaming Media v2012.05.17)\r\n"), std::string::npos)
      << describe;
  // Nothing here calls ShutdownStream: the pull has to end itself on the 404.
  ASSERT_TRUE(test::WaitFor([&] { return State() == kRtspPairStopped; }));
  EXPECT_EQ(m_pair->videoQueue->CodecName(), "");
  EXPECT_EQ(m_pair->audioQueue->CodecName(), "");
  EXPECT_EQ(Client(), nullptr);
}

// A camera that takes the pull's connection and then never answers: the
// pull's end (a stop of the media thread ends every pull this way) comes at
// once.
TEST_F(RtspPullTest, APullEndsAtOnceWhileItsCameraNeverAnswers) {
  test::CRawTcpPeer camera;
  const std::uint16_t port = camera.Listen();
  ASSERT_NE(port, 0);
  Pull("rtsp://127.0.0.1:" + std::to_string(port) + "/cam", 0);
  ASSERT_TRUE(camera.AcceptOne(20000));
  std::string request;
  // A request may arrive in pieces, so they are joined until the blank line that ends its headers.
  // From then on the client is waiting for an answer, which is the moment this test needs.
  ASSERT_TRUE(test::WaitFor([&] {
    const auto bytes = camera.ReceiveFor(50);
    request.append(bytes.begin(), bytes.end());
    return request.find("\r\n\r\n") != std::string::npos;
  }));
  // Without a live client the timed step below would do nothing and pass.
  ASSERT_NE(Client(), nullptr);
  const auto start = std::chrono::steady_clock::now();
  // Run holds this thread until the shutdown is done, so the time measured is that of the whole
  // end.
  m_media.Run([this] {
    if (m_pair->client != nullptr) m_pair->client->ShutdownStream();
  });
  const auto tookMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(tookMs, 1000);
  EXPECT_EQ(State(), kRtspPairStopped);
}

// A camera whose answer to DESCRIBE is a header line that never ends, its
// bytes coming on and on: the pull's end (as at a restart or the media
// thread's stop) still comes within a bound.
TEST_F(RtspPullTest, APullEndsWithinItsBoundWhileItsCameraSendsAHeaderLineWithoutEnd) {
  test::CRawRtspCamera camera;
  const std::uint16_t port = camera.Listen();
  ASSERT_NE(port, 0);
  Pull("rtsp://127.0.0.1:" + std::to_string(port) + "/cam", 0);
  std::string cseq;
  // The DESCRIBE is left unanswered here; its CSeq goes into the endless answer below.
  ASSERT_FALSE(camera.AnswerUntilDescribe(&cseq).empty());
  test::CTraceCapture trace;
  ASSERT_TRUE(camera.SendEndlessHeaderLine(cseq)) << camera.SentBytes() << " bytes sent";
  const long tookMs = test::MillisecondsToEnd(
      [this] {
        m_media.Run([this] {
          if (m_pair->client != nullptr) m_pair->client->ShutdownStream();
        });
      },
      test::kHeldPullEndBoundMs, [&] { camera.Close(); });
  EXPECT_LT(tookMs, test::kHeldPullEndBoundMs) << "the pull's end";
  EXPECT_EQ(State(), kRtspPairStopped);
  // The opposite of the ordinary end in the first test, where this line must not appear: here the
  // session could not close in the usual way, and the cut is logged once.
  EXPECT_EQ(trace.Count("[Camera 3] The RTSP Video Source held the end of its session: its connection was shut down"), 1)
      << trace.All();
}

}  // namespace
}  // namespace orun
