/*
 * Copies pictures between the toolkit's image, which keeps colour and alpha in two separate
 * arrays, and CPixmap, which holds four bytes a pixel with alpha last. The colour bytes keep their
 * order both ways.
 */
#include "deskset/WxPixmapConversion.h"

#include <cstring>

namespace orun {

CPixmap FromWxImage(const wxImage& image) {
  CPixmap picture(image.GetWidth(), image.GetHeight());
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      // In a picture 10 wide, pixel (3, 2) has index 23: its alpha is byte 23, its colour starts
      // at byte 69.
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      std::uint8_t* to = picture.Pixel(x, y);
      std::memcpy(to, rgb + i * 3, 3);
      to[3] = alpha ? alpha[i] : 255;
    }
  }
  picture.Touch();
  return picture;
}

wxImage ToWxImage(const CPixmap& picture, bool withAlpha) {
  // false skips clearing the image, since the loop writes each pixel.
  wxImage image(picture.Width(), picture.Height(), false);
  // Must come before GetAlpha, which has no array to return until then.
  if (withAlpha) image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = withAlpha ? image.GetAlpha() : nullptr;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      const std::uint8_t* from = picture.Pixel(x, y);
      std::memcpy(rgb + i * 3, from, 3);
      if (alpha) alpha[i] = from[3];
    }
  }
  return image;
}

}  // namespace orun
