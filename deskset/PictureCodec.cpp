#include "deskset/PictureCodec.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cstring>

#include "deskset/WxPixmapConversion.h"

namespace orun {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The PNG's chunks all fit in the bytes we have, up to IEND. The decoder
// would otherwise trust a chunk's stated length and checksum up to 4 GB of
// data that is not there, which costs seconds for a few damaged bytes.
bool HasWholeChunks(const unsigned char* bytes, std::size_t size) {
  if (size < sizeof kPngSignature || std::memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0) return false;
  std::size_t at = sizeof kPngSignature;
  while (size - at >= 12) {  // length, type, (data), checksum
    const std::uint32_t length = static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 |
                                 bytes[at + 2] << 8 | bytes[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<std::size_t>(length);
  }
  return false;
}

void EnsurePngHandler() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

}  // namespace

std::optional<CPixmap> DecodePicture(const void* bytes, std::size_t size) {
  if (!bytes || !HasWholeChunks(static_cast<const unsigned char*>(bytes), size)) return std::nullopt;
  EnsurePngHandler();
  wxLogNull quiet;  // a bad picture is reported by the caller's trace, not a toolkit dialog
  wxMemoryInputStream stream(bytes, size);
  wxImage image;
  if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk()) return std::nullopt;
  return FromWxImage(image);
}

CPixmap ScaledBicubic(const CPixmap& picture, int width, int height) {
  if (picture.IsEmpty() || width <= 0 || height <= 0) return CPixmap(width, height);
  return FromWxImage(ToWxImage(picture, true).Scale(width, height, wxIMAGE_QUALITY_BICUBIC));
}

}  // namespace orun
