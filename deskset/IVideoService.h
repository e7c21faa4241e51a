#pragma once
// The panel's video sources (clients of type 150): a listen on one plays
// its RTSP stream in a small window of its own instead of asking the server
// for audio. The talk-and-listen keys call it; the main window asks whether
// video is loaded (else the video sources' selectors stay hidden) and
// releases every player when it is destroyed.
//
// Threads: the user-interface thread only.

namespace orun {

class IVideoService {
 public:
  virtual ~IVideoService() = default;
  // Whether the video library and every element a stream needs are there.
  virtual bool IsVideoLoaded() const = 0;
  // Listen on for the video source with client index sourceClient (0..999;
  // any other index is ignored). The stream starts 100 ms later.
  virtual void StartVideo(int sourceClient) = 0;
  // Listen off: stops and releases that source's player, if any.
  virtual void StopVideo(int sourceClient) = 0;
  // Stops and releases every player and the library instance.
  virtual void ReleaseAllVideo() = 0;
};

}  // namespace orun
