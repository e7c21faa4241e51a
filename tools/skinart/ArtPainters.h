#pragma once
// The painters of the skin pictures: each draws one catalogue entry onto a
// cairo context of the entry's pixel size (already cleared to transparent).
#include <cairo.h>

#include "tools/skinart/SkinArtCatalogue.h"

namespace orun::skinart {

// The five columns of a key picture.
enum class KeyColumn { Normal = 0, On = 1, Hover = 2, OnHover = 3, Inactive = 4 };

void PaintPicture(cairo_t* cr, const ArtPicture& picture);

// One frame of width w and height h at the origin.
void PaintFunctionKeyFrame(cairo_t* cr, const ArtPicture& picture, double w, double h, KeyColumn column, int row);
void PaintKnobFrame(cairo_t* cr, double w, double h, KeyColumn column);
void PaintTrackFrame(cairo_t* cr, double w, double h, int column);
void PaintSelectorFrame(cairo_t* cr, const ArtPicture& picture, double w, double h, KeyColumn column);
void PaintPanel(cairo_t* cr, const ArtPicture& picture);

}  // namespace orun::skinart
