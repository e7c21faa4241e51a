#pragma once
// The video library's one instance in the program: it holds the transport
// it was made with, and makes every pipeline with it.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/IVideoPipeline.h"

namespace orun {

// A window's native handle (an X11 window id); 0 for none.
using NativeWindowHandle = std::uintptr_t;

class IVideoInstance {
 public:
  virtual ~IVideoInstance() = default;
  // A pipeline playing url into window (which must outlive it). nullptr on
  // failure, with the failed call's name in *failedCall.
  virtual std::unique_ptr<IVideoPipeline> CreatePipeline(const std::string& url, NativeWindowHandle window,
                                                         std::string* failedCall) = 0;
};

}  // namespace orun
