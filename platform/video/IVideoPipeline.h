#pragma once
// One playing video stream: an RTSP source decoded into a sink that draws in
// a window the caller owns.
//
// Threads: the user-interface thread creates, plays, stops and destroys it;
// the implementation's own streaming threads stay inside it.
#include <cstdint>
#include <functional>
#include <string>

namespace orun {

// How a stream ended by itself: the server's end of stream, pictures that
// stopped coming, or an error (with the RTSP answer that refused the
// stream, when there was one).
struct VideoStreamEnd {
  bool endOfStream = false;
  int noPictureMs = 0;  // not 0: no picture came for that long
  int rtspStatus = 0;  // 0: no RTSP refusal
  std::string rtspReason;  // the refusal's reason phrase
  std::string error;  // the library's error text
};

class IVideoPipeline {
 public:
  virtual ~IVideoPipeline() = default;
  // Starts streaming; false when the pipeline refused to start, with the
  // failed call's name in *failedCall (the caller traces it and keeps the
  // pipeline until it is stopped).
  [[nodiscard]] virtual bool Play(std::string* failedCall) = 0;
  // Ends streaming and lets go of the window; playing again is not needed.
  virtual void Stop() = 0;
  // ended runs on the user-interface thread, once, when the stream ends by
  // itself (the pipeline has stopped then); it must not destroy the pipeline.
  virtual void SetEndHandler(std::function<void(const VideoStreamEnd&)> ended) = 0;
  // Milliseconds since the last picture was shown (since Play before the
  // first); 0 before Play.
  virtual std::int64_t MsWithoutPicture() const = 0;
};

}  // namespace orun
