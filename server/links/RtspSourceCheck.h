#pragma once
// One source's step of the periodic check of the RTSP video sources (every
// 2 s on the media thread), by its pair's state: 0 pulls a source that has a
// URI (tunnelled to its HTTP port when its method is RTSP and RTP over
// HTTP; methods 0 and 1 both pull over UDP), 1 pulls again once the video
// queue has a reader, 3 shows the source on line (and ends a pull that
// receives nothing), 4 waits for viewers when a
// codec was ever received, else takes the source off line and starts afresh.
#include <cstdint>
#include <functional>
#include <string>

#include "common/records/ClientOptionsRecord.h"
#include "server/links/RtspStreamPair.h"

namespace orun {

struct RtspSourceSetting {
  std::string name;               // the label's name
  std::string uri;                // RTSP_URI (at most 60 characters)
  std::uint8_t method = 0;        // RTSP_STREAMING_METHOD
  std::uint16_t httpPort = 0;     // IP_PORT_FOR_RTSP_AND_RTP_OVER_HTTP, 0 read as 8080
};

struct RtspSourceActions {
  // Starts a pull of the pair (LiveMediaRtspClient::Create).
  std::function<void(tagRtspStreamPair&, const std::string& url, std::uint16_t tunnelPort)> pull;
  // Puts the source on or off line (true when it changed).
  std::function<void(bool online)> setOnline;
  // Ends a playing pull that received no frame for silentMs (LiveMediaRtspClient::EndSilent).
  std::function<void(tagRtspStreamPair&, std::uint64_t silentMs)> endSilent;
};

// A playing pull without a frame for this long has lost its source: longer
// than a camera's gap between frames, as long as rtspsrc's own wait for UDP.
inline constexpr std::uint64_t kSilentPullMs = 5000;

inline constexpr std::uint16_t kDefaultTunnelPort = 8080;

// Call only for a source label that is not disabled; nowMs: the monotonic clock.
void CheckRtspSource(tagRtspStreamPair& pair, const RtspSourceSetting& setting, bool online,
                     const RtspSourceActions& actions, std::uint64_t nowMs);

}  // namespace orun
