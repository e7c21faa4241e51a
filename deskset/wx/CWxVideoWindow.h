#pragma once
// The small top-level frame a video source plays in: its drawing area is
// made a native X11 window, whose id the video sink draws in; once the
// stream has ended, the area says why, in white on black. The close box
// asks the owner (who then destroys this object, which closes the frame).
// A frame of the panel stays above it and goes with it.
//
// Threads: the user-interface thread only.
#include <wx/frame.h>
#include <wx/weakref.h>

#include <functional>

#include "deskset/IVideoWindow.h"

namespace orun {

class CWxVideoWindow final : public IVideoWindow {
 public:
  static constexpr int kWidth = 320;  // the size of the test source's picture
  static constexpr int kHeight = 240;

  // parent: the panel window, or nullptr for a frame of its own.
  CWxVideoWindow(wxWindow* parent, int sourceClient, std::function<void()> closed);
  ~CWxVideoWindow() override;
  CWxVideoWindow(const CWxVideoWindow&) = delete;
  CWxVideoWindow& operator=(const CWxVideoWindow&) = delete;

  NativeWindowHandle NativeHandle() const override { return m_handle; }
  void ShowMessage(const std::string& text) override;
  // The text shown in place of the picture; empty while none is.
  std::string Message() const;
  // The frame's drawing area (for tests' photographs); nullptr once closed.
  wxWindow* VideoArea() const { return m_area; }

 private:
  wxWeakRef<wxFrame> m_frame;  // the toolkit may destroy it first at exit
  wxWeakRef<wxWindow> m_area;
  NativeWindowHandle m_handle = 0;
};

}  // namespace orun
