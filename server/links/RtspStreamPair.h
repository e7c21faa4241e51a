#pragma once
// One RTSP video source's pull: its state, its two stream queues, its name
// and where it is pulled from.
//
// Threads: written on the media thread only; the state is read elsewhere.
#include <atomic>
#include <cstdint>
#include <string>

namespace orun {

class CStreamQueue;
class LiveMediaRtspClient;

enum RtspPairState : std::uint32_t {
  kRtspPairNoClient = 0,
  kRtspPairWaitingForViewers = 1,
  kRtspPairConnecting = 2,
  kRtspPairPlaying = 3,
  kRtspPairStopped = 4,
};

struct tagRtspStreamPair {
  static constexpr std::size_t kNameChars = 100;
  static constexpr std::size_t kUrlChars = 100;

  std::atomic<std::uint32_t> state{kRtspPairNoClient};
  CStreamQueue* videoQueue = nullptr;
  CStreamQueue* audioQueue = nullptr;
  std::string name;  // the source label's name
  std::string url;   // "rtsp://" + RTSP_URI
  std::uint16_t tunnelPort = 0;  // HTTP port of a tunnelled pull, 0 for none
  LiveMediaRtspClient* client = nullptr;  // the running pull, if any
  // The last pull failed or was lost: its retries trace nothing until one plays.
  bool outage = false;
  // When the running pull last received a frame (monotonic ms; written on
  // its streaming threads): a pull that plays and receives nothing has lost
  // its source, which over UDP nothing else tells.
  std::atomic<std::uint64_t> lastFrameMs{0};
};

}  // namespace orun
