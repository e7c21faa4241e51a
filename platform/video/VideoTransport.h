#pragma once
// How a video stream travels from the server: the client option
// RTSP_STREAMING_METHOD and the port of the HTTP tunnel.
#include <cstdint>
#include <string>

namespace orun {

// RTSP_STREAMING_METHOD: 1 RTP over UDP, 2 RTSP and RTP tunnelled over HTTP,
// any other value RTP interleaved in the RTSP connection (TCP).
enum class RtspStreamingMethod : std::uint8_t { RtpOverUdp = 1, RtpOverHttp = 2, RtpOverRtsp = 3 };

constexpr RtspStreamingMethod StreamingMethodFromOption(std::uint8_t option) {
  if (option == 1) return RtspStreamingMethod::RtpOverUdp;
  if (option == 2) return RtspStreamingMethod::RtpOverHttp;
  return RtspStreamingMethod::RtpOverRtsp;
}

struct VideoTransport {
  RtspStreamingMethod method = RtspStreamingMethod::RtpOverRtsp;
  std::uint16_t httpPort = 8080;  // used by RtpOverHttp only
  bool operator==(const VideoTransport&) const = default;
};

// The location the RTSP source opens for url ("rtsp://host:port/path?query"):
// unchanged, except through the HTTP tunnel, where it becomes
// "rtsph://host:<httpPort>/path?query". A url that is no "rtsp://" address
// is returned unchanged (the source then refuses it).
std::string RtspSourceLocation(const std::string& url, const VideoTransport& transport);

}  // namespace orun
