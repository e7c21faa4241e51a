/*
 * Draws skin pictures, filled rectangles and single text lines on the graphics context, taking
 * converted bitmaps and fonts from the shared cache. Picture and text drawing set their clip
 * between PushState and PopState, so it does not reach later draws.
 */
#include "deskset/wx/CWxSkinCanvas.h"

#include <wx/brush.h>
#include <wx/pen.h>

namespace orun {

wxColour ToWxColour(std::uint32_t colour) { return wxColour(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

void CWxSkinCanvas::DrawFrame(const CPixmap& picture, const SkinRect& source, const SkinRect& target,
                              FrameMode mode) {
  // Also keeps the divisions by the source's size below from dividing by zero.
  if (picture.IsEmpty() || source.Width() <= 0 || source.Height() <= 0 || target.Width() <= 0 ||
      target.Height() <= 0) {
    return;
  }
  const wxBitmap& bitmap = m_cache.Bitmap(picture, mode);
  // The whole picture, scaled and shifted so that source lands on target,
  // seen through a clip of target: no sub-bitmap is made per draw.
  const double sx = static_cast<double>(target.Width()) / source.Width();
  const double sy = static_cast<double>(target.Height()) / source.Height();
  m_gc.PushState();
  m_gc.Clip(target.left, target.top, target.Width(), target.Height());
  // Smoothing would mix in pixels from just outside source, such as the neighbouring frame of a
  // strip.
  m_gc.SetInterpolationQuality(wxINTERPOLATION_NONE);
  m_gc.SetCompositionMode(wxCOMPOSITION_OVER);
  // With source.left 10 and width 10 on target.left 100 and width 20, sx is 2 and the picture
  // starts at 80, so its column 10 lands on 100.
  m_gc.DrawBitmap(bitmap, target.left - source.left * sx, target.top - source.top * sy, picture.Width() * sx,
                  picture.Height() * sy);
  m_gc.PopState();
}

void CWxSkinCanvas::FillRect(const SkinRect& rect, std::uint32_t colour) {
  // Without this the rectangle would also get an outline from whatever pen was set last.
  m_gc.SetPen(*wxTRANSPARENT_PEN);
  m_gc.SetBrush(wxBrush(ToWxColour(colour)));
  m_gc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void CWxSkinCanvas::DrawTextLine(std::string_view text, const SkinRect& rect, const CSkinFont& font,
                                 std::uint32_t colour, TextPlacement placement) {
  if (text.empty() || !font.IsValid()) return;
  const wxString line = wxString::FromUTF8(text.data(), text.size());
  m_gc.SetFont(m_cache.Font(font), ToWxColour(colour));
  double width = 0;
  double height = 0;
  m_gc.GetTextExtent(line, &width, &height);
  double x = rect.left;
  double y = rect.top;
  if (placement == TextPlacement::RightTop) {
    x = rect.right - width;
  } else {
    // Text wider than rect starts left of it and loses both ends to the clip: 120 wide in 100
    // starts at -10.
    x = rect.left + (rect.Width() - width) / 2;
  }
  if (placement == TextPlacement::CentredMiddle) y = rect.top + (rect.Height() - height) / 2;
  m_gc.PushState();
  m_gc.Clip(rect.left, rect.top, rect.Width(), rect.Height());
  m_gc.DrawText(line, x, y);
  m_gc.PopState();
}

}  // namespace orun
