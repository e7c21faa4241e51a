#pragma once
// Small drawing helpers shared by the painters of the skin artwork: colours,
// rounded shapes, gradients and one line of lettering through pango.
#include <cairo.h>

namespace orun::skinart {

struct Rgb {
  double r, g, b;
};

constexpr Rgb Hex(unsigned rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Lighter(Rgb c, double t);

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
// Fills the current path with a vertical gradient from top to bottom.
void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1.0);

enum class TextAlign { Left, Centre };
// One line of Liberation Sans (bold or not), pixel size px, placed in the box
// (x, y, w, h): vertically centred, left-aligned or centred.
void DrawLettering(cairo_t* cr, const char* text, bool bold, double px, double x, double y, double w, double h,
                   TextAlign align, Rgb colour, double alpha = 1.0);

// Drops the font caches pango, cairo and fontconfig keep for the life of the
// process, so that what a leak checker finds at the end is ours. Call last:
// no lettering may be drawn afterwards.
void ReleaseFontCaches();

}  // namespace orun::skinart
