/*
 * Checks the address rewriting and the option mapping on fixed tables of inputs, with no pipeline
 * or network involved.
 */
#include "platform/video/VideoTransport.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

TEST(VideoTransport, OnlyTheHttpTunnelChangesTheLocation) {
  struct Case {
    VideoStreamingMethod method;
    const char* url;
    const char* location;
  };
  // The first three rows share one url, so the method alone explains the different result; the
  // later tunnel rows cover a port replaced (554 by 8080), a port added where none was given, and
  // a query straight after the host.
  const Case cases[] = {
      {VideoStreamingMethod::RtpOverUdp, "rtsp://10.0.0.1:8554/_client.1_?_client.2_", "rtsp://10.0.0.1:8554/_client.1_?_client.2_"},
      {VideoStreamingMethod::RtpOverRtsp, "rtsp://10.0.0.1:8554/_client.1_?_client.2_", "rtsp://10.0.0.1:8554/_client.1_?_client.2_"},
      {VideoStreamingMethod::RtpOverHttp, "rtsp://10.0.0.1:8554/_client.1_?_client.2_", "rtsph://10.0.0.1:8080/_client.1_?_client.2_"},
      {VideoStreamingMethod::RtpOverHttp, "rtsp://host/x", "rtsph://host:8080/x"},
      {VideoStreamingMethod::RtpOverHttp, "rtsp://[::1]:554/x", "rtsph://[::1]:8080/x"},
      {VideoStreamingMethod::RtpOverHttp, "rtsp://[::1]?q", "rtsph://[::1]:8080?q"},
      {VideoStreamingMethod::RtpOverHttp, "rtsp://h:1", "rtsph://h:8080"},
      // Not an RTSP address: left for the source to refuse.
      {VideoStreamingMethod::RtpOverHttp, "http://h:1/x", "http://h:1/x"},
      {VideoStreamingMethod::RtpOverHttp, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtspSourceLocation(c.url, VideoTransport{c.method, 8080}), c.location) << c.url;
  }
}

TEST(VideoTransport, StreamingOptionsMapToMethods) {
  EXPECT_EQ(StreamingMethodFromOption(1), VideoStreamingMethod::RtpOverUdp);
  EXPECT_EQ(StreamingMethodFromOption(2), VideoStreamingMethod::RtpOverHttp);
  // 0 and 255 are the ends of the option's range; 3 is RtpOverRtsp's own value and 4 the first
  // past the enumerators.
  for (int option : {0, 3, 4, 255}) {
    EXPECT_EQ(StreamingMethodFromOption(static_cast<std::uint8_t>(option)), VideoStreamingMethod::RtpOverRtsp);
  }
}

}  // namespace
}  // namespace orun
