#pragma once
// Decoding and bicubic scaling of pictures. The toolkit's image class does
// the work; it needs no display.
#include <cstddef>
#include <optional>

#include "deskset/CPixmap.h"

namespace orun {

// A PNG (or any picture the toolkit reads) from memory; nullopt when the bytes
// are not a readable picture. Pictures without alpha come back opaque.
std::optional<CPixmap> DecodePicture(const void* bytes, std::size_t size);

// A bicubic resampling to w x h.
CPixmap ScaledBicubic(const CPixmap& picture, int width, int height);

}  // namespace orun
