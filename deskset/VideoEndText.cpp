/*
 * Turns the end of a video stream into one sentence for the operator, taking the first cause that
 * applies and falling back to the library's error.
 */
#include "deskset/VideoEndText.h"

#include "common/net/VideoRelayRefusal.h"

namespace orun {

std::string VideoEndText(const VideoStreamEnd& end) {
  const std::string_view reason = end.rtspReason;
  // substr stops at the end of a shorter reason, which then simply fails to match.
  if (end.rtspStatus == 503 && reason.substr(0, kVideoNotRelayedReason.size()) == kVideoNotRelayedReason) {
    const std::string_view codec = reason.substr(kVideoNotRelayedReason.size());
    return "this camera's video cannot be shown: " + std::string(codec.empty() ? "unknown codec" : codec);
  }
  std::string why;
  if (end.endOfStream) {
    why = "the camera's stream ended";
  } else if (end.noPictureMs != 0) {
    // Rounds up to whole seconds: 1 ms reads as 1 s, 5001 ms as 6 s.
    why = "no picture for " + std::to_string((end.noPictureMs + 999) / 1000) + " s";
  } else if (end.rtspStatus != 0) {
    why = "the server answered " + std::to_string(end.rtspStatus) + (reason.empty() ? "" : " ") + end.rtspReason;
  } else {
    why = end.error.empty() ? "unknown error" : end.error;
  }
  return "this camera's video stopped: " + why;
}

}  // namespace orun
