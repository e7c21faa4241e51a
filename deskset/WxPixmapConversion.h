#pragma once
// Conversions between our pictures and the toolkit's image class, shared by
// the decoder and the toolkit canvas. Straight alpha on both sides.
#include <wx/image.h>

#include "deskset/CPixmap.h"

namespace orun {

CPixmap FromWxImage(const wxImage& image);
// With alpha, or opaque (alpha dropped) for plain copies.
wxImage ToWxImage(const CPixmap& picture, bool withAlpha);

}  // namespace orun
