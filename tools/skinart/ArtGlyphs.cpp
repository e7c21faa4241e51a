/*
 * Draws a key symbol as one cairo path in a unit box and strokes it in a single pass. DrawGlyph
 * moves and scales the context so that the box lands on the wanted centre, then Shape adds the
 * outlines of the chosen symbol without painting them. A slash is added for muted keys before
 * colour and stroke finish the job. Because everything gathers in the current path, each separate
 * part has to start its own sub-path, or cairo would join it to the part before. The y axis points
 * down, so arc angles grow clockwise on screen.
 */
#include "tools/skinart/ArtGlyphs.h"

#include <algorithm>
#include <cmath>

namespace orun::skinart {
namespace {

void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Starting a sub-path drops the current point, from which cairo_arc would otherwise draw a
// connecting line. The circle is stroked, not filled: it looks solid only when its radius is at
// most half the line width.
void Dot(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
}

void Arrow(cairo_t* cr, double direction) {
  Line(cr, -0.6 * direction, 0, 0.6 * direction, 0);
  Line(cr, 0.6 * direction, 0, 0.1 * direction, -0.5);
  Line(cr, 0.6 * direction, 0, 0.1 * direction, 0.5);
}

void Microphone(cairo_t* cr) {
  // The radius is half the width of 0.56, which turns both ends of the capsule into semicircles.
  RoundedRect(cr, -0.28, -0.8, 0.56, 0.95, 0.28);
  cairo_new_sub_path(cr);
  // Angles 0 to pi cover the lower half, so the cradle's lowest point is -0.1 + 0.5 = 0.4, where
  // the stem begins.
  cairo_arc(cr, 0, -0.1, 0.5, 0, M_PI);
  Line(cr, 0, 0.4, 0, 0.7);
  Line(cr, -0.3, 0.7, 0.3, 0.7);
}

// Strokes (and fills, for solid parts) the symbol in unit coordinates.
void Shape(cairo_t* cr, Glyph glyph, bool secondRow) {
  switch (glyph) {
    case Glyph::None:
      break;
    case Glyph::Minimize:
      Line(cr, -0.6, 0.5, 0.6, 0.5);
      break;
    case Glyph::Maximize:
      if (secondRow) {
        // The front window is a full square; of the window behind it only the top and right edges
        // are drawn, as the rest would be hidden.
        cairo_rectangle(cr, -0.6, -0.25, 0.85, 0.85);
        Line(cr, -0.3, -0.55, 0.6, -0.55);
        Line(cr, 0.6, -0.55, 0.6, 0.3);
      } else {
        cairo_rectangle(cr, -0.6, -0.6, 1.2, 1.2);
      }
      break;
    case Glyph::Close:
      Line(cr, -0.55, -0.55, 0.55, 0.55);
      Line(cr, 0.55, -0.55, -0.55, 0.55);
      break;
    case Glyph::Power:
      cairo_new_sub_path(cr);
      // The arc starts 0.6 radians right of the top and runs clockwise to 0.6 left of it, leaving
      // a gap for the vertical bar.
      cairo_arc(cr, 0, 0.08, 0.6, -M_PI / 2 + 0.6, 3 * M_PI / 2 - 0.6);
      Line(cr, 0, -0.75, 0, -0.05);
      break;
    case Glyph::Gear:
      Dot(cr, 0, 0, 0.32);
      for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        Line(cr, 0.45 * std::cos(a), 0.45 * std::sin(a), 0.75 * std::cos(a), 0.75 * std::sin(a));
      }
      break;
    case Glyph::Sliders:
      for (int i = 0; i < 3; ++i) {
        // The rows lie at -0.5, 0 and 0.5; the middle knob sits to the right, the other two to the
        // left.
        const double y = -0.5 + 0.5 * i;
        Line(cr, -0.7, y, 0.7, y);
        Dot(cr, i == 1 ? 0.3 : -0.3, y, 0.12);
      }
      break;
    case Glyph::Bars:
      Line(cr, -0.5, 0.7, -0.5, 0.1);
      Line(cr, 0, 0.7, 0, -0.6);
      Line(cr, 0.5, 0.7, 0.5, -0.2);
      break;
    case Glyph::People:
      Dot(cr, -0.35, -0.35, 0.22);
      Dot(cr, 0.35, -0.35, 0.22);
      cairo_new_sub_path(cr);
      // Angles pi to 2 pi give the upper half of the circle: shoulders, open at the bottom.
      cairo_arc(cr, -0.35, 0.55, 0.38, M_PI, 2 * M_PI);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0.35, 0.55, 0.38, M_PI, 2 * M_PI);
      break;
    case Glyph::Grid:
      cairo_rectangle(cr, -0.6, -0.6, 1.2, 1.2);
      Line(cr, 0, -0.6, 0, 0.6);
      Line(cr, -0.6, 0, 0.6, 0);
      break;
    case Glyph::Move:
      Line(cr, -0.7, 0, 0.7, 0);
      Line(cr, 0, -0.7, 0, 0.7);
      Line(cr, 0.45, -0.2, 0.7, 0);
      Line(cr, 0.45, 0.2, 0.7, 0);
      Line(cr, -0.45, -0.2, -0.7, 0);
      Line(cr, -0.45, 0.2, -0.7, 0);
      break;
    case Glyph::Pin:
      cairo_new_sub_path(cr);
      // Runs 1.4 pi, or 252 degrees, over the top of the head; the line to the tip and the closing
      // line then form the point.
      cairo_arc(cr, 0, -0.25, 0.45, M_PI * 0.8, M_PI * 2.2);
      cairo_line_to(cr, 0, 0.75);
      cairo_close_path(cr);
      Dot(cr, 0, -0.25, 0.15);
      break;
    case Glyph::Eye:
      cairo_move_to(cr, -0.8, 0);
      cairo_curve_to(cr, -0.4, -0.6, 0.4, -0.6, 0.8, 0);
      cairo_curve_to(cr, 0.4, 0.6, -0.4, 0.6, -0.8, 0);
      Dot(cr, 0, 0, 0.2);
      break;
    case Glyph::ArrowLeft:
      Arrow(cr, -1);
      break;
    case Glyph::ArrowRight:
      Arrow(cr, 1);
      break;
    case Glyph::Plus:
      Line(cr, -0.6, 0, 0.6, 0);
      Line(cr, 0, -0.6, 0, 0.6);
      break;
    case Glyph::Minus:
      Line(cr, -0.6, 0, 0.6, 0);
      break;
    case Glyph::Reset:
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 0.55, -M_PI / 2, M_PI * 1.2);
      Line(cr, 0, -0.55, 0.3, -0.8);
      Line(cr, 0, -0.55, 0.3, -0.3);
      break;
    case Glyph::Keypad:
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) Dot(cr, -0.5 + 0.5 * col, -0.5 + 0.5 * row, 0.1);
      }
      break;
    case Glyph::Microphone:
      Microphone(cr);
      break;
    case Glyph::MicrophoneSelect:
      // The shift and shrink apply to the microphone alone. Restoring the context does not discard
      // the path, so the points added in between stay and the chevron follows at full scale.
      cairo_save(cr);
      cairo_translate(cr, -0.25, 0);
      cairo_scale(cr, 0.8, 0.8);
      Microphone(cr);
      cairo_restore(cr);
      Line(cr, 0.45, -0.35, 0.75, -0.05);
      Line(cr, 0.75, -0.05, 0.45, 0.25);
      break;
    case Glyph::Speaker:
      cairo_move_to(cr, -0.75, -0.25);
      cairo_line_to(cr, -0.4, -0.25);
      cairo_line_to(cr, 0, -0.6);
      cairo_line_to(cr, 0, 0.6);
      cairo_line_to(cr, -0.4, 0.25);
      cairo_line_to(cr, -0.75, 0.25);
      cairo_close_path(cr);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0.1, 0, 0.45, -0.7, 0.7);
      break;
  }
}

}  // namespace

void DrawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, bool secondRow, Rgb colour) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, size, size);
  // The width is in scaled units. Size 5 gives 0.26, which is 1.3 pixels; size 10 gives the floor
  // of 0.16, which is 1.6 pixels. Size must be above zero.
  cairo_set_line_width(cr, std::max(0.16, 1.3 / size));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Shape(cr, glyph, secondRow);
  // The second row of a microphone or speaker key is its muted picture.
  const bool muted = secondRow && (glyph == Glyph::Microphone || glyph == Glyph::Speaker);
  if (muted) Line(cr, -0.8, 0.8, 0.8, -0.8);
  SetColour(cr, colour);
  // Stroked before the restore, because the pen width is taken in the scale in force at the
  // stroke.
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace orun::skinart
