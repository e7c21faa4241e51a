#pragma once
// The C++ source that embeds the pictures in the program: one byte array per
// picture and the table of deskset/SkinResources.h, sorted by number.
#include <string>
#include <vector>

#include "tools/skinart/ArtRenderer.h"

namespace orun::skinart {

std::string ResourceSource(std::vector<RenderedPicture> pictures);

}  // namespace orun::skinart
