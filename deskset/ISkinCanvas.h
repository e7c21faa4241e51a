#pragma once
// Where skin keys draw: the window's graphics context in the program, a
// recording in the tests. Pictures are scaled at load time, so a frame is
// usually drawn at its own size; a differing target size stretches it.
#include <cstdint>
#include <string_view>

#include "deskset/CPixmap.h"
#include "deskset/CSkinFont.h"
#include "deskset/SkinGeometry.h"

namespace orun {

enum class FrameMode {
  Blend,  // per-pixel alpha over what is there
  Copy,   // plain copy, alpha ignored
};

// Where one line of text sits in its rectangle; '&' is never special, and a
// text wider than the rectangle is clipped at its ends without an ellipsis.
enum class TextPlacement {
  CentredMiddle,  // centred both ways
  CentredTop,     // centred across, from the top
  RightTop,       // against the right edge, from the top
};

class ISkinCanvas {
 public:
  virtual ~ISkinCanvas() = default;
  // The source rectangle of picture, drawn into target.
  virtual void DrawFrame(const CPixmap& picture, const SkinRect& source, const SkinRect& target, FrameMode mode) = 0;
  virtual void FillRect(const SkinRect& rect, std::uint32_t colour) = 0;
  // One line on a transparent background, clipped to rect.
  virtual void DrawTextLine(std::string_view text, const SkinRect& rect, const CSkinFont& font, std::uint32_t colour,
                            TextPlacement placement) = 0;
};

}  // namespace orun
