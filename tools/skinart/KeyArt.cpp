// Function keys, the volume knob and its track.
#include <algorithm>
#include <cmath>

#include "tools/skinart/ArtCairo.h"
#include "tools/skinart/ArtGlyphs.h"
#include "tools/skinart/ArtPainters.h"

namespace orun::skinart {
namespace {

constexpr Rgb kSlate = Hex(0x47505E);
constexpr Rgb kAmber = Hex(0xE8841F);
constexpr Rgb kGrey = Hex(0x5A5D62);
constexpr Rgb kRim = Hex(0x14171C);
constexpr Rgb kWhite = Hex(0xFFFFFF);
constexpr Rgb kGold = Hex(0xFFD54A);
constexpr Rgb kBanner = Hex(0x33363D);

bool IsOn(KeyColumn c) { return c == KeyColumn::On || c == KeyColumn::OnHover; }
bool IsHover(KeyColumn c) { return c == KeyColumn::Hover || c == KeyColumn::OnHover; }

Rgb BodyColour(KeyColumn column) {
  if (column == KeyColumn::Inactive) return kGrey;
  const Rgb base = IsOn(column) ? kAmber : kSlate;
  return IsHover(column) ? Lighter(base, 0.22) : base;
}

}  // namespace

void PaintFunctionKeyFrame(cairo_t* cr, const ArtPicture& picture, double w, double h, KeyColumn column, int row) {
  const bool inactive = column == KeyColumn::Inactive;
  const double alpha = inactive ? 0.6 : 1.0;
  const Rgb body = BodyColour(column);
  if (picture.kind == ArtKind::Bitmap) {
    // An opaque key sits on the banner: its corners take the banner's colour.
    cairo_rectangle(cr, 0, 0, w, h);
    SetColour(cr, kBanner);
    cairo_fill(cr);
  }
  const double d = std::min(w, h) - 2;
  const double x = (w - d) / 2;
  const double y = (h - d) / 2;
  if (picture.round) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, w / 2, h / 2, d / 2, 0, 2 * M_PI);
  } else {
    RoundedRect(cr, x, y, d, d, d / 5);
  }
  cairo_path_t* outline = cairo_copy_path(cr);
  FillVertical(cr, y, y + d, Lighter(body, 0.18), Mix(body, kRim, 0.35), alpha);
  // A soft gloss on the upper half and a dark rim.
  cairo_new_path(cr);
  cairo_append_path(cr, outline);
  cairo_clip(cr);
  cairo_rectangle(cr, x, y, d, d / 2);
  FillVertical(cr, y, y + d / 2, kWhite, kWhite, inactive ? 0.06 : 0.16);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, outline);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kRim, 0.8 * alpha);
  cairo_stroke(cr);
  cairo_path_destroy(outline);

  // The second row of a mode key shows its symbol in gold (mode on).
  const bool modeOn = row == 1 && picture.glyph != Glyph::Maximize && picture.glyph != Glyph::Microphone &&
                      picture.glyph != Glyph::Speaker;
  const Rgb ink = inactive ? Hex(0xA0A0A0) : (modeOn ? kGold : kWhite);
  DrawGlyph(cr, picture.glyph, w / 2, h / 2, d * 0.32, row == 1, ink);
}

void PaintKnobFrame(cairo_t* cr, double w, double h, KeyColumn column) {
  const Rgb body = column == KeyColumn::Inactive ? kGrey : (IsHover(column) ? Hex(0xD8DEE6) : Hex(0xB8C0CB));
  RoundedRect(cr, 1, 0.5, w - 2, h - 1, 3);
  FillVertical(cr, 0, h, Lighter(body, 0.3), Mix(body, kRim, 0.3));
  RoundedRect(cr, 1, 0.5, w - 2, h - 1, 3);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kRim, 0.8);
  cairo_stroke(cr);
  // A grip line in the middle, amber when pressed.
  cairo_rectangle(cr, std::floor(w / 2) - 0.5, 4, 1.5, h - 8);
  SetColour(cr, IsOn(column) ? kAmber : kRim, 0.8);
  cairo_fill(cr);
}

void PaintTrackFrame(cairo_t* cr, double w, double h, int column) {
  // Column 0 is the track, column 1 the same track greyed out.
  const double alpha = column == 0 ? 1.0 : 0.5;
  RoundedRect(cr, 2, h / 2 - 3, w - 4, 6, 3);
  FillVertical(cr, h / 2 - 3, h / 2 + 3, Hex(0x101216), Hex(0x3A3F47), alpha);
  for (int i = 0; i <= 10; ++i) {
    const double x = std::floor(4 + (w - 8) * i / 10.0) + 0.5;
    cairo_move_to(cr, x, h - 4);
    cairo_line_to(cr, x, h - (i % 5 == 0 ? 1 : 2.5));
  }
  cairo_set_line_width(cr, 1);
  SetColour(cr, Hex(0x8C96A3), alpha);
  cairo_stroke(cr);
}

}  // namespace orun::skinart
