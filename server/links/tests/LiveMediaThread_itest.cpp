#include <gtest/gtest.h>

#include <string>

#include "server/links/CLiveMediaThread.h"
#include "server/links/CRtspStreamPairs.h"
#include "server/links/tests/MediaThread.h"
#include "tests/support/FreePort.h"
#include "tests/support/RawTcpPeer.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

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
  ASSERT_TRUE(test::WaitFor([&] { return trace.Count("Server ready for RTSP over HTTP connections ... Base URL: 127.0.0.1:" + std::to_string(httpPort)) == 1; }))
      << trace.All();
  EXPECT_EQ(trace.Count("Server ready for RTSP connections ... Port: 127.0.0.1:" + std::to_string(rtspPort)), 1);
  for (const std::uint16_t port : {rtspPort, httpPort}) {
    EXPECT_EQ(Describe(port, "foo").rfind("RTSP/1.0 404", 0), 0u) << port;
  }
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

TEST(CLiveMediaThread, APortInUseIsTracedAndTheThreadEnds) {
  ORUN_SKIP_GSTREAMER_UNDER_TSAN();
  CRtspStreamPairs pairs;
  test::CRawTcpPeer holder;
  const std::uint16_t taken = holder.Listen();
  ASSERT_NE(taken, 0);
  test::CTraceCapture trace;
  {
    CLiveMediaThread thread(pairs);
    thread.Configure({taken, test::FreeTcpPort(), "127.0.0.1"});
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(test::WaitFor([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(trace.Count("Failed to create RTSP server."), 1);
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

}  // namespace
}  // namespace orun
