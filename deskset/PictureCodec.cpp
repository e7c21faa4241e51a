#include "deskset/PictureCodec.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstring>

namespace orun {
namespace {

void EnsurePngHandler() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

CPixmap FromImage(const wxImage& image) {
  CPixmap picture(image.GetWidth(), image.GetHeight());
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      std::uint8_t* to = picture.Pixel(x, y);
      std::memcpy(to, rgb + i * 3, 3);
      to[3] = alpha ? alpha[i] : 255;
    }
  }
  picture.Touch();
  return picture;
}

wxImage ToImage(const CPixmap& picture) {
  wxImage image(picture.Width(), picture.Height(), false);
  image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * picture.Width() + x;
      const std::uint8_t* from = picture.Pixel(x, y);
      std::memcpy(rgb + i * 3, from, 3);
      alpha[i] = from[3];
    }
  }
  return image;
}

}  // namespace

std::optional<CPixmap> DecodePicture(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return std::nullopt;
  EnsurePngHandler();
  wxLogNull quiet;  // a bad picture is reported by the caller's trace, not a toolkit dialog
  wxMemoryInputStream stream(bytes, size);
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk()) return std::nullopt;
  return FromImage(image);
}

CPixmap ScaledBicubic(const CPixmap& picture, int width, int height) {
  if (picture.IsEmpty() || width <= 0 || height <= 0) return CPixmap(width, height);
  return FromImage(ToImage(picture).Scale(width, height, wxIMAGE_QUALITY_BICUBIC));
}

}  // namespace orun
