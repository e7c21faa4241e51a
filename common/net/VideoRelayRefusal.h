#pragma once
// Crossbar's RTSP relay refuses a viewer of a camera whose video it cannot
// carry with 503 and this reason phrase followed by the camera's video codec
// (its RTP encoding name, e.g. "JPEG", "H265"); Deskset reads the codec from
// it to tell its operator.
#include <string_view>

namespace orun {

inline constexpr std::string_view kVideoNotRelayedReason = "Video Not Relayed: ";

}  // namespace orun
