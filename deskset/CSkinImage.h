#pragma once
// One picture of the panel skin: a strip of equal frames (columns x rows),
// scaled once at load time to the display percentage, plus up to four text
// areas with their fonts.
//
// Two storage forms, as the loaders fill them:
// - the image form (LoadImageResource, LoadImageFile): a PNG drawn with its
//   alpha (IsPng) or an opaque bitmap drawn by plain copy;
// - the bitmap form (LoadBitmapResource): an opaque bitmap stretched once to
//   the display size, optionally with a mask from the key colour magenta; the
//   masked pixels get alpha 0, so drawing through the mask is a blend.
//
// The art percentage is the scale a picture was drawn for, the target the
// scale it is shown at. Failures trace and leave sizes 0 (resources) or the
// previous picture unchanged (files); nothing is reported to the caller.
// Used on the user-interface thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "deskset/CPixmap.h"
#include "deskset/CSkinFont.h"
#include "deskset/SkinGeometry.h"

namespace orun {

struct SkinTextArea {
  SkinRect rect;
  const CSkinFont* font = nullptr;      // normal font; invalid when none was made
  const CSkinFont* boldFont = nullptr;  // invalid when the area has no bold face
};

class CSkinImage {
 public:
  static constexpr int kTextAreas = 4;
  static constexpr std::uint32_t kMaskColour = 0xFF00FF;  // magenta

  void LoadImageResource(int id, bool isPng, int art, int target, int columns, int rows);
  void LoadImageFile(const std::string& path, int art, int target, int columns, int rows);
  void LoadBitmapResource(int id, int art, int target, bool makeMask, int columns, int rows);

  // Marks key-coloured pixels in mask (1) and turns them black in bitmap.
  // False (with a trace) for an empty bitmap.
  static bool CreateMask(std::vector<std::uint8_t>& mask, CPixmap& bitmap, std::uint32_t keyColour);

  // Area i (0-3) in picture coordinates, with face (and boldFace, may be null)
  // at size tenths of a point. The display size grows to cover the area.
  void AddTextArea(int i, const SkinRect& rect, const char* face, const char* boldFace, int tenthsOfPoint);
  // Area i; an area outside 0-3 is empty with invalid fonts.
  SkinTextArea GetTextArea(int i) const;

  bool IsPng() const { return m_isPng; }
  bool HasMask() const { return m_hasMask; }
  const CPixmap& Image() const { return m_image; }
  const CPixmap& Bitmap() const { return m_bitmap; }
  const std::vector<std::uint8_t>& Mask() const { return m_mask; }
  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  int PixelWidth() const { return m_pixelWidth; }
  int PixelHeight() const { return m_pixelHeight; }
  int DisplayWidth() const { return m_displayWidth; }
  int DisplayHeight() const { return m_displayHeight; }

  int GetDisplayFrameWidth() const { return m_columns > 0 ? m_displayWidth / m_columns : 0; }
  int GetDisplayFrameHeight() const { return m_rows > 0 ? m_displayHeight / m_rows : 0; }
  int GetSourceFrameWidth() const { return m_columns > 0 ? m_pixelWidth / m_columns : 0; }
  int GetSourceFrameHeight() const { return m_rows > 0 ? m_pixelHeight / m_rows : 0; }

 private:
  void SetFrames(int columns, int rows);
  void SetSizes(int pixelWidth, int pixelHeight, int art, int target);
  void ClearSizes();

  bool m_isPng = false;
  CPixmap m_image;
  CPixmap m_bitmap;
  std::vector<std::uint8_t> m_mask;
  std::array<CSkinFont, 2 * kTextAreas> m_font;  // [i] normal, [i + 4] bold
  int m_columns = 1;
  int m_rows = 1;
  int m_pixelWidth = 0;
  int m_pixelHeight = 0;
  int m_displayWidth = 0;
  int m_displayHeight = 0;
  std::array<SkinRect, kTextAreas> m_areaRect{};
  std::array<int, kTextAreas> m_areaSize{};
  bool m_hasMask = false;
};

}  // namespace orun
