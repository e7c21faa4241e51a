#pragma once
// The symbols of the function keys, drawn as strokes in a unit box
// (-1..1 on both axes) around a centre.
#include <cairo.h>

#include "tools/skinart/ArtCairo.h"
#include "tools/skinart/SkinArtCatalogue.h"

namespace orun::skinart {

// size is the box's half width in pixels. secondRow draws the symbol of the
// key's second command (restore, muted, mode on).
void DrawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, bool secondRow, Rgb colour);

}  // namespace orun::skinart
