/*
 * Runs the live media thread on real loopback ports and watches it through its trace lines, its
 * session count and the answers raw RTSP peers get. The tests cover a plain start and stop, a
 * start with one of the two ports taken, and a stop while viewers are connected. The server works
 * on its own thread, so a test waits for a trace line or a state before it takes the step that
 * depends on it.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "server/links/CLiveMediaThread.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/LiveMediaRtspClient.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/FreePort.h"
#include "tests/support/RawRtspViewer.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestRtspSource.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

// Sends one DESCRIBE and gathers the answer piece by piece until the blank line that ends its
// headers. A failed connection gives "", and a wait that runs out gives whatever had come by then.
std::string Describe(std::uint16_t port, const std::string& name) {
  test::CRawTcpPeer peer;
  if (!peer.Connect(port)) return "";
  const std::string request =
      "DESCRIBE rtsp://127.0.0.1:" + std::to_string(port) + "/" + name + " RTSP/1.0\r\nCSeq: 2\r\n\r\n";
  peer.Send(request.data(), request.size());
  std::string answer;
  test::WaitFor([&] {
    const auto bytes = peer.ReceiveFor(50);
    answer.append(bytes.begin(), bytes.end());
    return answer.find("\r\n\r\n") != std::string::npos;
  });
  return answer;
}

TEST(CLiveMediaThread, ServesOnBothPortsAndStops) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  CRtspStreamPairs pairs;
  test::CTraceCapture trace;
  CLiveMediaThread thread(pairs);
  const std::uint16_t rtspPort = test::FreeTcpPort();
  const std::uint16_t httpPort = test::FreeTcpPort();
  thread.Configure({rtspPort, httpPort, "127.0.0.1"});
  ASSERT_TRUE(thread.Start());
  // Only the HTTP line is waited for; the RTSP line is counted at once below, so the thread must
  // have traced it by the time the HTTP line appears.
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Server ready for RTSP over HTTP connections ... Base URL: 127.0.0.1:" + std::to_string(httpPort)) == 1; }))
      << trace.All();
  EXPECT_EQ(trace.Count("Server ready for RTSP connections ... Port: 127.0.0.1:" + std::to_string(rtspPort)), 1);
  for (const std::uint16_t port : {rtspPort, httpPort}) {
    // rfind with position 0 matches only at the start of the answer. An empty answer gives npos
    // and fails too, so this also proves that the port replied.
    EXPECT_EQ(Describe(port, "foo").rfind("RTSP/1.0 404", 0), 0u) << port;
  }
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

// The two ports fail differently: a taken RTSP port ends the whole thread, while a taken HTTP port
// costs only RTSP over HTTP.
TEST(CLiveMediaThread, APortInUseIsTracedAndTheThreadEnds) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  CRtspStreamPairs pairs;
  // The holder is declared outside both blocks, so the port stays taken for the second server as
  // well.
  test::CRawTcpPeer holder;
  const std::uint16_t taken = holder.Listen();
  ASSERT_NE(taken, 0);
  test::CTraceCapture trace;
  {
    CLiveMediaThread thread(pairs);
    thread.Configure({taken, test::FreeTcpPort(), "127.0.0.1"});
    // Start succeeds even though the port is taken; the failure shows only afterwards, when the
    // thread ends by itself.
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(test::WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(trace.Count("Failed to create RTSP server."), 1);
    // Stop is called here on a thread that has already ended.
    thread.Stop();
  }
  {
    CLiveMediaThread thread(pairs);
    const std::uint16_t rtspPort = test::FreeTcpPort();
    thread.Configure({rtspPort, taken, "127.0.0.1"});
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(test::WaitFor(
        [&] { return trace.Count("***ERROR*** Unable to initialize Port " + std::to_string(taken) + " for RTSP over HTTP connections") == 1; }));
    EXPECT_EQ(Describe(rtspPort, "foo").rfind("RTSP/1.0 404", 0), 0u) << "plain RTSP still served";
    thread.Stop();
  }
}

// A stop with viewers connected: one playing a pulled camera, one whose
// DESCRIBE waits for the first frame of a source that gives none. The stop
// is quick, the waiting viewer is answered, and both viewers' ends (on the
// server's threads) are done before the pairs and the thread's sessions go
// (AddressSanitizer sees any read after).
TEST(CLiveMediaThread, AStopWithViewersPlayingAndWaitingEndsThemFirst) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  // The last argument 0 keeps a value that is already set in the environment.
  setenv("ORUN_RTSP_SOURCE", ORUN_RTSP_SOURCE_PROGRAM, 0);
  test::CTempFolder folder;
  test::CTestRtspSource camera;
  camera.Start(3, folder.Path() + "camera.log");
  // Both are held by pointer so that the test can destroy them in a chosen order after the stop.
  auto pairs = std::make_unique<CRtspStreamPairs>();
  auto thread = std::make_unique<CLiveMediaThread>(*pairs);
  test::CTraceCapture trace;
  const std::uint16_t port = test::FreeTcpPort();
  thread->Configure({port, test::FreeTcpPort(), "127.0.0.1"});
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Server ready for RTSP over HTTP connections") == 1; }));
  // The lambda below has no captures, as GLib takes a plain function pointer, so its arguments
  // travel in this struct. Only the address is passed, so the struct has to outlive the call.
  struct Pull {
    CLiveMediaThread* thread;
    tagRtspStreamPair* pair;
    std::string url;
  } pull{thread.get(), pairs->Pair(3), "rtsp://127.0.0.1:" + std::to_string(camera.rtspPort) + "/_client.3_"};
  pull.pair->name = "Source 3";
  // The camera's client is created in the thread's own context, not on the test's thread.
  // G_SOURCE_REMOVE makes the step run once.
  g_main_context_invoke(
      thread->Context(),
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Pull*>(data);
        LiveMediaRtspClient::Create(p->thread->Context(), *p->pair, p->url, 0);
        return G_SOURCE_REMOVE;
      },
      &pull);
  // The pair has to be playing before a viewer asks for it, so that the first viewer gets a
  // running stream.
  ASSERT_TRUE(test::WaitFor([&] { return pull.pair->state.load() == kRtspPairPlaying; })) << camera.process.LogTail();
  pairs->Pair(4)->videoQueue->SetFormat({"H264", "", 90000, 0, ""});  // known, never fed

  const std::string base = "rtsp://127.0.0.1:" + std::to_string(port) + "/_client.12_?";
  test::CRawRtspViewer playing;
  std::string error;
  ASSERT_TRUE(playing.Connect(port));
  ASSERT_TRUE(playing.Play(base + "_client.3_", test::CRawRtspViewer::Transport::Udp, error)) << error;
  // At least one packet must arrive, so the stop meets a stream that is really flowing.
  ASSERT_FALSE(playing.ReadRtp(2000, 5).empty());
  // Play blocks until it has an outcome, so this viewer needs a thread of its own; the test can
  // then stop the server while the viewer is still waiting.
  auto waiting = std::async(std::launch::async, [&] {
    test::CRawRtspViewer viewer;
    std::string failed;
    if (!viewer.Connect(port)) return std::string("no connection");
    return viewer.Play(base + "_client.4_", test::CRawRtspViewer::Transport::Udp, failed, 15000) ? std::string("played")
                                                                                                 : failed;
  });
  // Without this wait the stop could come before the second viewer has a session, and the case of
  // a waiting viewer would go untested.
  ASSERT_TRUE(test::WaitFor([&] { return thread->Sessions().Count() == 2; }));

  const auto stopped = std::chrono::steady_clock::now();
  thread->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
  EXPECT_EQ(trace.Count("***ERROR*** RTSP viewers still ending at the stop"), 0);
  EXPECT_EQ(thread->Sessions().Count(), 0);
  // The thread was built on a reference to the pairs, so it goes first and the pairs after it.
  thread.reset();
  pairs.reset();
  // The viewer uses only its own connection, so its result can be collected after the server is
  // gone. Any failure text passes except "no connection", which would mean it never reached the
  // server.
  const std::string answer = waiting.get();
  EXPECT_NE(answer, "played");
  EXPECT_NE(answer, "no connection");
}

}  // namespace
}  // namespace orun
