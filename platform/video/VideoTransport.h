#pragma once
// How a video stream travels from the server: the client option
// RTSP_STREAMING_METHOD and the port of the HTTP tunnel.
#include <cstdint>
#include <string>

namespace orun {

// RTSP_STREAMING_METHOD: 1 RTP over UDP, 2 RTSP and RTP tunnelled over HTTP,
// any other value RTP interleaved in the RTSP connection (TCP). Named apart
// from the client records' words for the option, which a file of the panel
// may include beside this.
enum class VideoStreamingMethod : std::uint8_t { RtpOverUdp = 1, RtpOverHttp = 2, RtpOverRtsp = 3 };

constexpr VideoStreamingMethod StreamingMethodFromOption(std::uint8_t option) {
  if (option == 1) return VideoStreamingMethod::RtpOverUdp;
  if (option == 2) return VideoStreamingMethod::RtpOverHttp;
  return VideoStreamingMethod::RtpOverRtsp;
}

struct VideoTransport {
  VideoStreamingMethod method = VideoStreamingMethod::RtpOverRtsp;
  std::uint16_t httpPort = 8080;  // used by RtpOverHttp only
  bool operator==(const VideoTransport&) const = default;
};

// The location the RTSP source opens for url ("rtsp://host:port/path?query"):
// unchanged, except through the HTTP tunnel, where it becomes
// "rtsph://host:<httpPort>/path?query". A url that is no "rtsp://" address
// is returned unchanged (the source then refuses it).
std::string RtspSourceLocation(const std::string& url, const VideoTransport& transport);

}  // namespace orun
