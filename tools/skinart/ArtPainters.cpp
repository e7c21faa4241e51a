/*
 * Cuts a picture into its grid of equal frames and calls the painter for its subject once per
 * frame, with the origin at the frame's corner and a clip that keeps drawing out of the
 * neighbours.
 */
#include "tools/skinart/ArtPainters.h"

namespace orun::skinart {

void PaintPicture(cairo_t* cr, const ArtPicture& picture) {
  // The division is between integers, so frames have whole pixel sizes: 100 pixels in 3 columns
  // gives 33 each. The column and row counts must not be zero.
  const double w = static_cast<double>(picture.width / picture.columns);
  const double h = static_cast<double>(picture.height / picture.rows);
  for (int row = 0; row < picture.rows; ++row) {
    for (int col = 0; col < picture.columns; ++col) {
      cairo_save(cr);
      cairo_rectangle(cr, col * w, row * h, w, h);
      cairo_clip(cr);
      cairo_translate(cr, col * w, row * h);
      const auto column = static_cast<KeyColumn>(col);
      switch (picture.subject) {
        case ArtSubject::FunctionKey:
          PaintFunctionKeyFrame(cr, picture, w, h, column, row);
          break;
        case ArtSubject::VolumeKnob:
          PaintKnobFrame(cr, w, h, column);
          break;
        case ArtSubject::VolumeTrack:
          PaintTrackFrame(cr, w, h, col);
          break;
        case ArtSubject::SelectorStrip:
          PaintSelectorFrame(cr, picture, w, h, column);
          break;
        default:
          PaintPanel(cr, picture);
          break;
      }
      cairo_restore(cr);
    }
  }
}

}  // namespace orun::skinart
