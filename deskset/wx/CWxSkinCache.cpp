/*
 * Looks each picture and font up by key and converts it only on the first request. The returned
 * references stay valid as entries are added, because a std::map does not move its elements.
 */
#include "deskset/wx/CWxSkinCache.h"

#include "deskset/WxPixmapConversion.h"

namespace orun {

const wxBitmap& CWxSkinCache::Bitmap(const CPixmap& picture, FrameMode mode) {
  const auto key = std::make_pair(picture.Serial(), mode);
  auto found = m_bitmaps.find(key);
  if (found == m_bitmaps.end()) {
    found = m_bitmaps.emplace(key, wxBitmap(ToWxImage(picture, mode == FrameMode::Blend), 32)).first;
  }
  return found->second;
}

const wxFont& CWxSkinCache::Font(const CSkinFont& font) {
  const auto key = std::make_tuple(font.Family(), font.TenthsOfPoint(), font.IsBold());
  auto found = m_fonts.find(key);
  if (found == m_fonts.end()) {
    // Width 0 lets the toolkit choose the width that suits the pixel height.
    wxFontInfo info(wxSize(0, font.PixelHeight()));
    info.FaceName(wxString::FromUTF8(font.Family().c_str())).Bold(font.IsBold());
    found = m_fonts.emplace(key, wxFont(info)).first;
  }
  return found->second;
}

}  // namespace orun
