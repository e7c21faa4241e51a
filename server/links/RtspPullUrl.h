#pragma once
// Where a pull goes: the source's "rtsp://" URL as it is, or, tunnelled over
// HTTP, "rtsph://" to the tunnel port of the URL's host (path and query kept).
#include <cstdint>
#include <string>

namespace orun {

std::string RtspPullLocation(const std::string& url, std::uint16_t tunnelPort);

}  // namespace orun
