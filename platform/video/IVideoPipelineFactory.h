#pragma once
// The video library behind the panel's video sources, in the steps the
// panel takes: is the library there, the program's one instance (holding
// the transport, fixed when it is made), and per source a pipeline from an
// RTSP address into a window.
//
// Every failing step names the library call that failed, for the trace.
// Threads: the user-interface thread only.
#include <memory>
#include <string>

#include "platform/video/IVideoInstance.h"
#include "platform/video/VideoTransport.h"

namespace orun {

class IVideoPipelineFactory {
 public:
  virtual ~IVideoPipelineFactory() = default;
  // Whether the library initialises and has every element a pipeline needs.
  virtual bool Load() = 0;
  // The instance; nullptr on failure, with the failed call's name in *failedCall.
  virtual std::unique_ptr<IVideoInstance> CreateInstance(const VideoTransport& transport, std::string* failedCall) = 0;
};

}  // namespace orun
