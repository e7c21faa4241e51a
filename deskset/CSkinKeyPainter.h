#pragma once
// Decides how one skin key looks and draws it on a canvas: which picture,
// which frame (column: normal, on, hover, on and hover, inactive; row: the
// command pair), the selector's body colour and its legend colours and weight.
#include <cstdint>

#include "deskset/ISkinCanvas.h"

namespace orun {

class CSkinButton;
class CSkinImage;

class CSkinKeyPainter {
 public:
  explicit CSkinKeyPainter(const CSkinButton& key) : m_key(key) {}
  void Paint(ISkinCanvas& canvas) const;

 private:
  struct Frame {
    int picture;
    int column;
    int row;
  };
  Frame ChooseFrame() const;
  void PaintLabel(ISkinCanvas& canvas) const;
  void PaintTrack(ISkinCanvas& canvas) const;
  void PaintPicture(ISkinCanvas& canvas, const CSkinImage& image, const Frame& frame) const;
  // The colour a PNG selector's body is filled with (0: none).
  std::uint32_t BodyColour() const;
  void PaintLegends(ISkinCanvas& canvas, const CSkinImage& image) const;

  const CSkinButton& m_key;
};

}  // namespace orun
