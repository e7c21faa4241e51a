#pragma once
// The skin canvas on a wxGraphicsContext; pictures and fonts come from the
// window's cache.
#include <wx/graphics.h>

#include <cstdint>

#include "deskset/ISkinCanvas.h"
#include "deskset/wx/CWxSkinCache.h"

namespace orun {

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

}  // namespace orun
