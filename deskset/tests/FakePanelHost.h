/*
 * Gives panel code a window whose geometry and state are plain fields. Resizing changes the client
 * rectangle at once, while posted commands and invalidated rectangles just pile up until the test
 * handles them.
 */
#pragma once
// A panel window for tests: a client rectangle that resizes as asked, a
// monitor, window state and a cursor, recording commands and invalidations.
#include <vector>

#include "deskset/IPanelHost.h"
#include "deskset/tests/RecordingKeyWindow.h"

namespace orun::test {

class CFakePanelHost final : public IPanelHost {
 public:
  void PostCommand(std::uint32_t id, std::uint32_t parameter) override { posts.push_back({id, parameter}); }
  void Invalidate(const SkinRect& rect) override { invalidated.push_back(rect); }
  SkinRect ClientRect() const override { return client; }
  bool IsMinimized() const override { return minimized; }
  bool IsMaximized() const override { return maximized; }
  int FrameWidth() const override { return frame; }
  int FrameHeight() const override { return frame; }
  int CaptionHeight() const override { return caption; }
  SkinRect MonitorRect() const override { return monitor; }
  void ResizeWindow(int width, int height) override {
    resizes.push_back({width, height});
    // The size asked for is the outer one, so both borders and the caption come off: 200 by 150
    // with frame 4 and caption 20 leaves 192 by 122.
    client = {0, 0, width - 2 * frame, height - 2 * frame - caption};
  }
  SkinPoint CursorClientPosition() const override { return cursor; }

  SkinRect client{0, 0, 640, 480};
  SkinRect monitor{0, 0, 1280, 1024};
  bool minimized = false;
  bool maximized = false;
  int frame = 0;
  int caption = 0;
  SkinPoint cursor;
  std::vector<PostedCommand> posts;
  std::vector<SkinRect> invalidated;
  // Outer sizes as asked for, width first and height second.
  std::vector<SkinPoint> resizes;
};

}  // namespace orun::test
