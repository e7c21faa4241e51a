#pragma once
// The skin canvas on a wxGraphicsContext. Pictures are turned into toolkit
// bitmaps, and skin fonts into toolkit fonts, once and kept in a cache the
// window owns (pictures keyed by their serial), so painting converts nothing.
// Straight alpha goes in; the toolkit premultiplies once when it makes the
// bitmap.
#include <wx/graphics.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "deskset/ISkinCanvas.h"

namespace orun {

class CWxSkinCache {
 public:
  // The bitmap of picture, with its alpha (Blend) or opaque (Copy).
  const wxBitmap& Get(const CPixmap& picture, FrameMode mode);
  const wxFont& Font(const CSkinFont& font);

 private:
  std::map<std::pair<std::uint64_t, FrameMode>, wxBitmap> m_bitmaps;
  std::map<std::tuple<std::string, int, bool>, wxFont> m_fonts;
};

class CWxSkinCanvas final : public ISkinCanvas {
 public:
  CWxSkinCanvas(wxGraphicsContext& gc, CWxSkinCache& cache) : m_gc(gc), m_cache(cache) {}

  void DrawFrame(const CPixmap& picture, const SkinRect& source, const SkinRect& target, FrameMode mode) override;
  void FillRect(const SkinRect& rect, std::uint32_t colour) override;
  void DrawTextLine(std::string_view text, const SkinRect& rect, const CSkinFont& font, std::uint32_t colour,
                    TextPlacement placement) override;

 private:
  wxGraphicsContext& m_gc;
  CWxSkinCache& m_cache;
};

// 0x00BBGGRR as a toolkit colour.
wxColour ToWxColour(std::uint32_t colour);
// The toolkit font of a skin font: its family at its pixel height and weight.
wxFont ToWxFont(const CSkinFont& font);

}  // namespace orun
