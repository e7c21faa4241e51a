/*
 * Rewrites an rtsp URL for the HTTP tunnel by swapping its scheme and port, leaving any user part,
 * path and query alone.
 */
#include "server/links/RtspPullUrl.h"

#include <string_view>

namespace orun {

std::string RtspPullLocation(const std::string& url, std::uint16_t tunnelPort) {
  constexpr std::string_view kScheme = "rtsp://";
  // Port 0 means no tunnel. The scheme is compared case-sensitively, and any other URL is returned
  // unchanged.
  if (tunnelPort == 0 || url.compare(0, kScheme.size(), kScheme) != 0) return url;
  const std::string_view rest = std::string_view(url).substr(kScheme.size());
  const std::size_t pathAt = std::min(rest.find_first_of("/?"), rest.size());
  std::string_view authority = rest.substr(0, pathAt);
  // A port after the host (not inside an IPv6 literal's brackets) is replaced.
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  const std::size_t at = authority.rfind('@');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket) &&
      (at == std::string_view::npos || colon > at)) {
    authority = authority.substr(0, colon);
  }
  return "rtsph://" + std::string(authority) + ":" + std::to_string(tunnelPort) + std::string(rest.substr(pathAt));
}

}  // namespace orun
