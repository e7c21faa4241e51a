#pragma once
// A legend font: face, size in tenths of a point and weight. A face named
// "<family> Bold" is that family at bold weight. Sizes become pixel heights at
// 96 dots per inch whatever the desktop's setting, so a panel looks the same
// on every screen. Faces resolve through fontconfig ("Arial" and
// "Arial Narrow" to the Liberation fonts).
#include <string>
#include <string_view>

namespace orun {

class CSkinFont {
 public:
  CSkinFont() = default;
  // An invalid font when face is empty or the size is not positive.
  static CSkinFont FromFace(std::string_view face, int tenthsOfPoint);

  bool IsValid() const { return !m_family.empty() && m_tenths > 0; }
  const std::string& Family() const { return m_family; }
  int TenthsOfPoint() const { return m_tenths; }
  bool IsBold() const { return m_bold; }
  int PixelHeight() const { return m_tenths * 96 / 720; }
  bool operator==(const CSkinFont&) const = default;

 private:
  std::string m_family;
  int m_tenths = 0;
  bool m_bold = false;
};

}  // namespace orun
