#pragma once
// The window the panel key view lives in, as far as the view needs it: its
// rectangles and state, the frame around its client area, the monitor it is
// on, resizing and the cursor. The program's main window implements it;
// tests use a fake. User-interface thread only.
#include "deskset/ISkinKeyWindow.h"
#include "deskset/SkinGeometry.h"

namespace orun {

class IPanelHost : public ISkinKeyWindow {
 public:
  // The client rectangle, in client coordinates (left and top are 0).
  virtual SkinRect ClientRect() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsMaximized() const = 0;
  // The frame between window and client edges (0 for a borderless window)
  // and the caption height (0 without a caption).
  virtual int FrameWidth() const = 0;
  virtual int FrameHeight() const = 0;
  virtual int CaptionHeight() const = 0;
  // The full rectangle of the display that holds the window.
  virtual SkinRect MonitorRect() const = 0;
  // Resizes the window to width x height, keeping its top-left corner.
  virtual void ResizeWindow(int width, int height) = 0;
  virtual SkinPoint CursorClientPosition() const = 0;
};

}  // namespace orun
