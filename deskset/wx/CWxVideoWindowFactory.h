#pragma once
// Opens the video sources' frames, as frames of the panel window when one
// is given.
//
// Threads: the user-interface thread only.
#include <wx/weakref.h>

#include "deskset/IVideoWindowFactory.h"
#include "deskset/wx/CWxVideoWindow.h"

namespace orun {

class CWxVideoWindowFactory final : public IVideoWindowFactory {
 public:
  explicit CWxVideoWindowFactory(wxWindow* panel = nullptr) : m_panel(panel) {}

  std::unique_ptr<IVideoWindow> CreateVideoWindow(int sourceClient, std::function<void()> closed) override {
    auto window = std::make_unique<CWxVideoWindow>(m_panel.get(), sourceClient, std::move(closed));
    if (window->NativeHandle() == 0) return nullptr;
    return window;
  }

 private:
  wxWeakRef<wxWindow> m_panel;  // a panel being destroyed parents nothing new
};

}  // namespace orun
