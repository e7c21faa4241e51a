// The panel's zones: key-area background, banner, bar, logo, program icon and
// the selector background.
#include <cmath>

#include "tools/skinart/ArtCairo.h"
#include "tools/skinart/ArtPainters.h"

namespace orun::skinart {
namespace {

constexpr Rgb kAmber = Hex(0xE8841F);
constexpr Rgb kWhite = Hex(0xFFFFFF);

// Three arcs spreading from a point: the mark of the logo and the icon.
void PaintWaves(cairo_t* cr, double x, double y, double size, Rgb colour) {
  // Cap and width stay set on the context after return; PaintPicture's restore undoes them for
  // each frame.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, size * 0.09);
  for (int i = 1; i <= 3; ++i) {
    cairo_new_sub_path(cr);
    // The radii are 0.22, 0.44 and 0.66 of size, and each arc is a quarter circle centred on the
    // rightward direction.
    cairo_arc(cr, x, y, size * 0.22 * i, -M_PI / 4, M_PI / 4);
  }
  SetColour(cr, colour);
  cairo_stroke(cr);
  // The stroke has emptied the path, so this circle starts without a connecting line, and it is
  // filled in the colour already set.
  cairo_arc(cr, x, y, size * 0.08, 0, 2 * M_PI);
  cairo_fill(cr);
}

void PaintBackground(cairo_t* cr, double w, double h) {
  cairo_rectangle(cr, 0, 0, w, h);
  FillVertical(cr, 0, h, Hex(0xE9EEF5), Hex(0xC9D3E0));
  // Faint diagonal lines.
  for (double x = -h; x < w; x += 14) {
    // Each line climbs at 45 degrees from the bottom edge to the top. Starting at x = -h makes the
    // lines cover the upper left corner too.
    cairo_move_to(cr, x, h);
    cairo_line_to(cr, x + h, 0);
  }
  cairo_set_line_width(cr, 1);
  SetColour(cr, Hex(0x7A8799), 0.07);
  cairo_stroke(cr);
}

// Banner and bar change only vertically, so their stretch columns repeat well.
void PaintStrip(cairo_t* cr, double w, double h, bool accentAtBottom) {
  cairo_rectangle(cr, 0, 0, w, h);
  FillVertical(cr, 0, h, Hex(0x3E424A), Hex(0x24272C));
  // The accent is a single pixel row: with a height of 40 it lies at y 39 or at y 0.
  cairo_rectangle(cr, 0, accentAtBottom ? h - 1 : 0, w, 1);
  SetColour(cr, kAmber);
  cairo_fill(cr);
}

void PaintLogo(cairo_t* cr, double w, double h) {
  // The measures are those of a logo 40 pixels high and grow with h: a height of 60 gives s = 1.5,
  // letters of 39 pixels and text starting at x 60.
  const double s = h / 40.0;
  PaintWaves(cr, 6 * s, h / 2, 34 * s, kAmber);
  DrawLettering(cr, "ORUN", true, 26 * s, 40 * s, 0, w - 40 * s, h, TextAlign::Left, kWhite);
}

void PaintIcon(cairo_t* cr, double w, double h) {
  RoundedRect(cr, 2, 2, w - 4, h - 4, w / 6);
  FillVertical(cr, 0, h, Hex(0xF39A3C), Hex(0xC8650E));
  // The centre lies left of the middle because the arcs spread to the right: at width 48 it is x
  // 12, and the outer arc reaches about x 34.
  PaintWaves(cr, w * 0.25, h / 2, w * 0.7, kWhite);
}

void PaintSelectorBackground(cairo_t* cr, double w, double h) {
  RoundedRect(cr, 1, 1, w - 2, h - 2, 3);
  // An alpha of 0.92 lets a little of what lies behind show through.
  FillVertical(cr, 0, h, Hex(0x5B6F8C), Hex(0x34445C), 0.92);
}

}  // namespace

void PaintPanel(cairo_t* cr, const ArtPicture& picture) {
  // Panels are drawn at the size of the whole picture, not of a frame.
  const double w = picture.width;
  const double h = picture.height;
  switch (picture.subject) {
    case ArtSubject::KeyAreaBackground:
      PaintBackground(cr, w, h);
      break;
    case ArtSubject::Banner:
      PaintStrip(cr, w, h, true);
      // The box is one pixel shorter than the banner, so the text is centred above the accent row.
      DrawLettering(cr, "Orun Deskset", true, 12, 8, 0, 200, h - 1, TextAlign::Left, Hex(0xC9CED6));
      break;
    case ArtSubject::Bar:
      PaintStrip(cr, w, h, false);
      break;
    case ArtSubject::Logo:
      PaintLogo(cr, w, h);
      break;
    case ArtSubject::ProgramIcon:
      PaintIcon(cr, w, h);
      break;
    case ArtSubject::SelectorBackground:
      PaintSelectorBackground(cr, w, h);
      break;
    default:
      break;
  }
}

}  // namespace orun::skinart
