#pragma once
// One playing video stream: an RTSP source decoded into a sink that draws in
// a window the caller owns.
//
// Threads: the user-interface thread creates, plays, stops and destroys it;
// the implementation's own streaming threads stay inside it.
#include <string>

namespace orun {

class IVideoPipeline {
 public:
  virtual ~IVideoPipeline() = default;
  // Starts streaming; false when the pipeline refused to start, with the
  // failed call's name in *failedCall (the caller traces it and keeps the
  // pipeline until it is stopped).
  [[nodiscard]] virtual bool Play(std::string* failedCall) = 0;
  // Ends streaming and lets go of the window; playing again is not needed.
  virtual void Stop() = 0;
};

}  // namespace orun
