/*
 * Turns a face name into the family, size and weight of a legend font.
 */
#include "deskset/CSkinFont.h"

namespace orun {

CSkinFont CSkinFont::FromFace(std::string_view face, int tenthsOfPoint) {
  constexpr std::string_view kBold = " Bold";
  CSkinFont font;
  if (face.empty() || tenthsOfPoint <= 0) return font;
  // The bare suffix " Bold" isn't split, as no family would remain.
  font.m_bold = face.size() > kBold.size() && face.ends_with(kBold);
  if (font.m_bold) face.remove_suffix(kBold.size());
  font.m_family = std::string(face);
  font.m_tenths = tenthsOfPoint;
  return font;
}

}  // namespace orun
