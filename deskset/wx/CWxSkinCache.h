#pragma once
// Toolkit bitmaps of skin pictures and toolkit fonts of skin fonts, made
// once and kept for the window's life, so painting converts nothing.
// Pictures are keyed by their serial; straight alpha goes in and the toolkit
// premultiplies once when it makes the bitmap. User-interface thread only.
#include <wx/bitmap.h>
#include <wx/font.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "deskset/CPixmap.h"
#include "deskset/CSkinFont.h"
#include "deskset/ISkinCanvas.h"

namespace orun {

class CWxSkinCache {
 public:
  // The bitmap of picture, with its alpha (Blend) or opaque (Copy).
  const wxBitmap& Bitmap(const CPixmap& picture, FrameMode mode);
  // The skin font's family at its pixel height and weight.
  const wxFont& Font(const CSkinFont& font);

 private:
  std::map<std::pair<std::uint64_t, FrameMode>, wxBitmap> m_bitmaps;
  std::map<std::tuple<std::string, int, bool>, wxFont> m_fonts;
};

}  // namespace orun
