// Selector keys: Classic strips are opaque and carry their own body; the
// flat theme's strips are a transparent frame over the key's body colour.
#include <cmath>

#include "tools/skinart/ArtCairo.h"
#include "tools/skinart/ArtPainters.h"

namespace orun::skinart {
namespace {

// The palette is shared by both themes: the halves' lamp colours, the grey of an inactive key and
// the two rim colours. Only PaintClassic uses kKeyArea and kClassicBody, because the flat frames
// leave the body colour to whatever lies beneath them.
constexpr Rgb kKeyArea = Hex(0xDDE5F1);  // the Classic key area behind the keys
constexpr Rgb kClassicBody = Hex(0x353B47);
constexpr Rgb kTalk = Hex(0xD63A2F);
constexpr Rgb kListen = Hex(0x2FA351);
constexpr Rgb kVideo = Hex(0x2F6FD6);
constexpr Rgb kGrey = Hex(0x6C7078);
constexpr Rgb kRim = Hex(0x14171C);
constexpr Rgb kWhite = Hex(0xFFFFFF);
constexpr Rgb kHoverRim = Hex(0x9CC3FF);

// OnHover satisfies both this test and IsHover, so a lit key under the pointer gets its lamps and
// the hover rim.
bool IsOn(KeyColumn c) { return c == KeyColumn::On || c == KeyColumn::OnHover; }
bool IsHover(KeyColumn c) { return c == KeyColumn::Hover || c == KeyColumn::OnHover; }

// Which halves light up when the key is on, and in which colour.
struct Lamp {
  bool left;
  bool right;
  Rgb leftColour;
  Rgb rightColour;
};

// Both colours are filled in even for a half that stays dark; PaintLamps reads a colour only when
// that half's flag is set. D, for example, lights the left half alone.
Lamp LampOf(SelectorLook look) {
  switch (look) {
    case SelectorLook::A:
      return {true, true, kTalk, kTalk};
    case SelectorLook::B:
      return {true, true, kListen, kListen};
    case SelectorLook::C:
      return {true, true, kListen, kTalk};
    case SelectorLook::D:
      return {true, false, kListen, kListen};
    case SelectorLook::E:
      return {false, true, kTalk, kTalk};
    case SelectorLook::F:
      return {true, true, kVideo, kVideo};
  }
  // Reached only by a value outside the enumerators. Both flags are then false, so no half is
  // tinted.
  return {};
}

// These are the looks whose halves differ in colour or in being lit, so they get a dividing line.
// A, B and F light up as one piece.
bool IsSplit(SelectorLook look) {
  return look == SelectorLook::C || look == SelectorLook::D || look == SelectorLook::E;
}

// Only builds the path; the caller fills, clips or strokes it. The radius is given in units of p:
// a 150x51 frame has p = 1.5, so the body starts at 1.5, measures 147x48 and has a corner radius
// of 6 when 4 is passed.
void BodyPath(cairo_t* cr, double w, double h, double p, double radius) {
  RoundedRect(cr, p, p, w - 2 * p, h - 2 * p, radius * p);
}

// Tints the lit halves of the body (clipped to the current clip).
void PaintLamps(cairo_t* cr, const Lamp& lamp, double w, double h, double alpha) {
  // The rectangles reach the frame's edges and ignore the rounded corners, so the caller must clip
  // to the body first.
  if (lamp.left) {
    cairo_rectangle(cr, 0, 0, w / 2, h);
    FillVertical(cr, 0, h, Lighter(lamp.leftColour, 0.25), lamp.leftColour, alpha);
  }
  if (lamp.right) {
    cairo_rectangle(cr, w / 2, 0, w / 2, h);
    FillVertical(cr, 0, h, Lighter(lamp.rightColour, 0.25), lamp.rightColour, alpha);
  }
}

void PaintDivider(cairo_t* cr, double w, double h, double p, double alpha) {
  // A line one unit wide centred on .5 covers exactly one pixel column: w = 100 gives x = 50.5,
  // which fills 50 to 51. On a whole number it would blur over two columns.
  cairo_move_to(cr, std::floor(w / 2) + 0.5, 3 * p);
  cairo_line_to(cr, std::floor(w / 2) + 0.5, h - 3 * p);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kRim, alpha);
  cairo_stroke(cr);
}

void PaintRim(cairo_t* cr, double w, double h, double p, double radius, bool hover, double alpha) {
  BodyPath(cr, w, h, p, radius);
  // A stroke lies half outside its path. The hover rim reaches 0.75 p outwards, which still fits
  // in the margin of p that BodyPath leaves.
  cairo_set_line_width(cr, hover ? 1.5 * p : p);
  SetColour(cr, hover ? kHoverRim : kRim, hover ? 1.0 : alpha);
  cairo_stroke(cr);
}

void PaintClassic(cairo_t* cr, const ArtPicture& picture, double w, double h, KeyColumn column) {
  // One design unit: 1 for a frame 100 wide and 2 for one 200 wide, so margins and rims grow with
  // the strip.
  const double p = w / 100.0;
  // Covers the whole frame first, so the corners outside the rounded body are opaque too.
  cairo_rectangle(cr, 0, 0, w, h);
  SetColour(cr, kKeyArea);
  cairo_fill(cr);
  const bool inactive = column == KeyColumn::Inactive;
  const Rgb body = inactive ? kGrey : (IsHover(column) ? Lighter(kClassicBody, 0.15) : kClassicBody);
  BodyPath(cr, w, h, p, 4);
  FillVertical(cr, 0, h, Lighter(body, 0.2), Mix(body, kRim, 0.3));
  if (IsOn(column)) {
    // A cairo clip can only shrink until it is restored. Left in place, it would cut off the outer
    // half of the rim stroked at the end.
    cairo_save(cr);
    BodyPath(cr, w, h, p, 4);
    cairo_clip(cr);
    PaintLamps(cr, LampOf(picture.look), w, h, 0.85);
    cairo_restore(cr);
  }
  // Gloss on the upper third.
  cairo_save(cr);
  // The path is built again because cairo_clip consumes it.
  BodyPath(cr, w, h, p, 4);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 0, w, h / 3);
  FillVertical(cr, 0, h / 3, kWhite, kWhite, inactive ? 0.05 : 0.14);
  cairo_restore(cr);
  // The divider and rim come last so that neither lamps nor gloss tint them.
  if (IsSplit(picture.look)) PaintDivider(cr, w, h, p, 0.9);
  PaintRim(cr, w, h, p, 4, IsHover(column), 0.9);
}

void PaintFlat(cairo_t* cr, const ArtPicture& picture, double w, double h, KeyColumn column) {
  const double p = w / 100.0;
  const bool inactive = column == KeyColumn::Inactive;
  // Nothing is painted under the body here, so unlit areas stay translucent and the area outside
  // the rim stays untouched.
  cairo_save(cr);
  BodyPath(cr, w, h, p, 2);
  cairo_clip(cr);
  if (IsOn(column)) PaintLamps(cr, LampOf(picture.look), w, h, 0.9);
  cairo_rectangle(cr, 0, 0, w, h / 2);
  FillVertical(cr, 0, h / 2, kWhite, kWhite, 0.2);
  if (IsHover(column)) {
    cairo_rectangle(cr, 0, 0, w, h);
    SetColour(cr, kWhite, 0.12);
    cairo_fill(cr);
  }
  // The grey veil goes over the gloss, so it dims that as well.
  if (inactive) {
    cairo_rectangle(cr, 0, 0, w, h);
    SetColour(cr, kGrey, 0.55);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  if (IsSplit(picture.look)) PaintDivider(cr, w, h, p, 0.5);
  PaintRim(cr, w, h, p, 2, IsHover(column), 0.6);
}

}  // namespace

// Both painters draw from (0, 0) to (w, h), so the origin must already be at the frame's top left
// corner.
void PaintSelectorFrame(cairo_t* cr, const ArtPicture& picture, double w, double h, KeyColumn column) {
  if (picture.theme == SelectorTheme::Classic) {
    PaintClassic(cr, picture, w, h, column);
  } else {
    PaintFlat(cr, picture, w, h, column);
  }
}

}  // namespace orun::skinart
