/*
 * Advances one source's pair by a single step per call, chosen by the pair's state. It reaches the
 * pull and the session tables through the given actions alone, and some state changes are left to
 * the pull itself.
 */
#include "server/links/RtspSourceCheck.h"

#include "server/links/CStreamQueue.h"

namespace orun {

void CheckRtspSource(tagRtspStreamPair& pair, const RtspSourceSetting& setting, bool online,
                     const RtspSourceActions& actions, std::uint64_t nowMs) {
  switch (pair.state.load(std::memory_order_acquire)) {
    case kRtspPairNoClient: {
      if (setting.uri.empty()) return;
      pair.name = setting.name.substr(0, tagRtspStreamPair::kNameChars);
      pair.tunnelPort = setting.method == kRtspAndRtpOverHttp
                            ? (setting.httpPort != 0 ? setting.httpPort : kDefaultTunnelPort)
                            : 0;
      // The name and URL are copied into the pair here, cut to its limits. A pull from the waiting
      // state reuses them, so a changed setting is read when the pair is back at
      // kRtspPairNoClient.
      pair.url = ("rtsp://" + setting.uri).substr(0, tagRtspStreamPair::kUrlChars);
      actions.pull(pair, pair.url, pair.tunnelPort);
      return;
    }
    case kRtspPairWaitingForViewers:
      if (pair.videoQueue->ReaderCount() > 0) actions.pull(pair, pair.url, pair.tunnelPort);
      return;
    case kRtspPairPlaying: {
      if (!online) actions.setOnline(true);
      const std::uint64_t last = pair.lastFrameMs.load(std::memory_order_relaxed);
      // The nowMs > last test keeps the unsigned difference from wrapping when a frame arrives
      // after nowMs was read.
      if (actions.endSilent && nowMs > last && nowMs - last >= kSilentPullMs) actions.endSilent(pair, nowMs - last);
      return;
    }
    case kRtspPairStopped:
      if (!pair.videoQueue->CodecName().empty() || !pair.audioQueue->CodecName().empty()) {
        pair.state.store(kRtspPairWaitingForViewers, std::memory_order_release);
      } else {
        actions.setOnline(false);
        pair.state.store(kRtspPairNoClient, std::memory_order_release);
      }
      return;
    default:
      return;  // connecting: the pull moves it on
  }
}

}  // namespace orun
