/*
 * Moves an RTSP address to the HTTP tunnel's scheme and port, keeping host, path and query.
 */
#include "platform/video/VideoTransport.h"

#include <string_view>

namespace orun {

std::string RtspSourceLocation(const std::string& url, const VideoTransport& transport) {
  constexpr std::string_view kScheme = "rtsp://";
  if (transport.method != VideoStreamingMethod::RtpOverHttp || url.compare(0, kScheme.size(), kScheme) != 0) return url;
  const std::size_t hostStart = kScheme.size();
  const std::size_t pathStart = std::min(url.find_first_of("/?", hostStart), url.size());
  std::string host = url.substr(hostStart, pathStart - hostStart);
  // An IPv6 literal keeps its brackets; only a port after them is replaced.
  const std::size_t bracket = host.rfind(']');
  const std::size_t colon = host.rfind(':');
  // In "[::1]" the last colon (3) precedes the bracket (4), so nothing is cut.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) host.resize(colon);
  return "rtsph://" + host + ":" + std::to_string(transport.httpPort) + url.substr(pathStart);
}

}  // namespace orun
