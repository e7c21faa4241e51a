#pragma once
// The small top-level window one video source plays in. Destroying the
// object closes the window.
//
// Threads: the user-interface thread only.
#include <string>

#include "platform/video/IVideoInstance.h"

namespace orun {

class IVideoWindow {
 public:
  virtual ~IVideoWindow() = default;
  // The native window the video sink draws in; 0 when there is none.
  virtual NativeWindowHandle NativeHandle() const = 0;
  // Shows text in place of the picture (once nothing draws there any more).
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace orun
