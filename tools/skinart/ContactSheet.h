#pragma once
// A review sheet of every picture: each drawn at its size on a checkerboard
// (which shows transparency), captioned with its number, size, frames and kind.
#include <vector>

#include "tools/skinart/ArtRenderer.h"

namespace orun::skinart {

std::vector<unsigned char> RenderContactSheet(const std::vector<RenderedPicture>& pictures);

}  // namespace orun::skinart
