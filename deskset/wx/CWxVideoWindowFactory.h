#pragma once
// Opens the video sources' frames.
//
// Threads: the user-interface thread only.
#include "deskset/IVideoWindowFactory.h"
#include "deskset/wx/CWxVideoWindow.h"

namespace orun {

class CWxVideoWindowFactory final : public IVideoWindowFactory {
 public:
  std::unique_ptr<IVideoWindow> CreateVideoWindow(int sourceClient, std::function<void()> closed) override {
    auto window = std::make_unique<CWxVideoWindow>(sourceClient, std::move(closed));
    if (window->NativeHandle() == 0) return nullptr;
    return window;
  }
};

}  // namespace orun
