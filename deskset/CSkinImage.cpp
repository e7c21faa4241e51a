/*
 * Decodes skin pictures, scales them at load time and records the sizes from which the frame
 * getters work. The image form goes into m_image with pixel and display sizes; the bitmap form
 * goes into m_bitmap with display sizes alone, and may gain a mask. Text areas belong after the
 * loader call, since a successful load overwrites a display size that an area has widened.
 */
#include "deskset/CSkinImage.h"

#include <cerrno>
#include <optional>

#include "common/log/Trace.h"
#include "deskset/PictureCodec.h"
#include "deskset/SkinResources.h"
#include "platform/File.h"

namespace orun {
namespace {

// Where a Windows error code stood in these messages there is none here.
constexpr unsigned kNoSystemError = 0;

std::optional<CPixmap> DecodeResource(int id, SkinResourceKind kind) {
  const SkinResource* resource = FindSkinResource(id, kind);
  if (!resource) return std::nullopt;
  return DecodePicture(resource->bytes, resource->size);
}

// Integer percent factor first, then the size: (target x 100 / art) x v / 100.
int ScaledByFactor(int value, int art, int target) { return (target * 100 / art) * value / 100; }

}  // namespace

void CSkinImage::SetFrames(int columns, int rows) {
  m_columns = columns;
  m_rows = rows;
}

// Each division truncates: 33 pixels with art and target both 75 give 24, then 32. Callers must
// have ruled out a zero art.
void CSkinImage::SetSizes(int pixelWidth, int pixelHeight, int art, int target) {
  m_pixelWidth = pixelWidth;
  m_pixelHeight = pixelHeight;
  m_displayWidth = (pixelWidth * target / 100) * 100 / art;
  m_displayHeight = (pixelHeight * target / 100) * 100 / art;
}

void CSkinImage::ClearSizes() { m_pixelWidth = m_pixelHeight = m_displayWidth = m_displayHeight = 0; }

void CSkinImage::LoadImageResource(int id, bool isPng, int art, int target, int columns, int rows) {
  SetFrames(columns, rows);
  m_image = CPixmap();
  m_isPng = isPng;
  // A percentage of zero or less counts as a failed load, which keeps a zero art out of the
  // divisions below.
  std::optional<CPixmap> picture =
      art > 0 && target > 0 ? DecodeResource(id, isPng ? SkinResourceKind::Png : SkinResourceKind::Bitmap)
                            : std::nullopt;
  if (!picture) {
    TracePrint("ERROR: Unable to Load Graphic (0x%04x)", kNoSystemError);
    ClearSizes();
    return;
  }
  // A PNG has its pixels resized here; a bitmap keeps its own and just gets a scaled display size.
  // A 200-pixel PNG with art 200 and target 100 has factor 50 and becomes 100 pixels; setting art
  // to target then stops SetSizes from scaling again.
  if (isPng && art != target) {
    m_image = picture->ScaledNearest(ScaledByFactor(picture->Width(), art, target),
                                     ScaledByFactor(picture->Height(), art, target));
    art = target;
  } else {
    m_image = std::move(*picture);
  }
  SetSizes(m_image.Width(), m_image.Height(), art, target);
}

void CSkinImage::LoadImageFile(const std::string& path, int art, int target, int columns, int rows) {
  // Cleared so that a failed read which sets no errno isn't traced with a stale code.
  errno = 0;
  const std::optional<std::string> bytes = ReadWholeFile(path);
  const int readError = bytes ? 0 : errno;
  std::optional<CPixmap> picture;
  if (bytes && art > 0 && target > 0) picture = DecodePicture(bytes->data(), bytes->size());
  if (!picture) {
    // The previous picture stays whole: its sizes keep describing its pixels.
    TracePrint("ERROR: Unable to Load Bitmap (0x%04x)", static_cast<unsigned>(readError));
    return;
  }
  // Past the failure exit, so a kept picture also keeps its frame counts.
  SetFrames(columns, rows);
  m_isPng = true;
  m_image = ScaledBicubic(*picture, ScaledByFactor(picture->Width(), art, target),
                          ScaledByFactor(picture->Height(), art, target));
  SetSizes(m_image.Width(), m_image.Height(), target, target);
}

void CSkinImage::LoadBitmapResource(int id, int art, int target, bool makeMask, int columns, int rows) {
  SetFrames(columns, rows);
  std::optional<CPixmap> picture = art > 0 && target > 0 ? DecodeResource(id, SkinResourceKind::Bitmap) : std::nullopt;
  if (!picture) {
    TracePrint("ERROR: Unable to Load Bitmap (0x%04x)", kNoSystemError);
    m_displayWidth = m_displayHeight = 0;
    return;
  }
  m_displayWidth = (picture->Width() * target / 100) * 100 / art;
  m_displayHeight = (picture->Height() * target / 100) * 100 / art;
  if (m_displayWidth == picture->Width() && m_displayHeight == picture->Height()) {
    m_bitmap = std::move(*picture);
  } else {
    m_bitmap = picture->ScaledNearest(m_displayWidth, m_displayHeight);
  }
  // An earlier load's mask goes before the early return, or the painter would still take the
  // masked path.
  m_hasMask = false;
  m_mask.clear();
  if (!makeMask) return;
  // The mask is made after stretching, so it has one byte for each pixel of the final bitmap.
  if (!CreateMask(m_mask, m_bitmap, kMaskColour)) {
    TracePrint("ERROR: Could not create mask (0x%04x)", kNoSystemError);
    return;
  }
  m_hasMask = true;
  // Drawing through the mask leaves the masked pixels' background alone.
  for (int y = 0; y < m_bitmap.Height(); ++y) {
    for (int x = 0; x < m_bitmap.Width(); ++x) {
      if (m_mask[static_cast<std::size_t>(y) * m_bitmap.Width() + x]) m_bitmap.Pixel(x, y)[3] = 0;
    }
  }
  m_bitmap.Touch();
}

// Compares red, green and blue exactly and ignores alpha. Blackened pixels no longer match
// magenta, so a second run on the same bitmap would reset the mask to zeros.
bool CSkinImage::CreateMask(std::vector<std::uint8_t>& mask, CPixmap& bitmap, std::uint32_t keyColour) {
  if (bitmap.IsEmpty()) {
    TracePrint("ERROR: Failed to create transparency mask. (0x%x)", kNoSystemError);
    return false;
  }
  mask.assign(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height(), 0);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      std::uint8_t* pixel = bitmap.Pixel(x, y);
      if (pixel[0] != RedOf(keyColour) || pixel[1] != GreenOf(keyColour) || pixel[2] != BlueOf(keyColour)) continue;
      mask[static_cast<std::size_t>(y) * bitmap.Width() + x] = 1;
      pixel[0] = pixel[1] = pixel[2] = 0;
    }
  }
  bitmap.Touch();
  return true;
}

void CSkinImage::AddTextArea(int i, const SkinRect& rect, const char* face, const char* boldFace, int tenthsOfPoint) {
  if (i < 0 || i >= kTextAreas) return;
  m_areaRect[i] = rect;
  m_areaSize[i] = tenthsOfPoint;
  m_font[i] = CSkinFont::FromFace(face ? face : "", tenthsOfPoint);
  if (!m_font[i].IsValid()) TracePrint("ERROR: Failed to create point font %s:%d", face ? face : "", tenthsOfPoint);
  if (boldFace) {
    m_font[i + kTextAreas] = CSkinFont::FromFace(boldFace, tenthsOfPoint);
    if (!m_font[i + kTextAreas].IsValid()) TracePrint("ERROR: Failed to create point font %s:%d", boldFace, tenthsOfPoint);
  }
  // An area reaching x 60 widens a 40-pixel display to 60, and with it the frame width the getters
  // return.
  if (m_displayWidth < rect.right) m_displayWidth = rect.right;
  if (m_displayHeight < rect.bottom) m_displayHeight = rect.bottom;
}

SkinTextArea CSkinImage::GetTextArea(int i) const {
  // Static, because the result holds pointers; for a valid index they point into this image and
  // last no longer than it does.
  static const CSkinFont kNone;
  if (i < 0 || i >= kTextAreas) return {SkinRect{}, &kNone, &kNone};
  return {m_areaRect[i], &m_font[i], &m_font[i + kTextAreas]};
}

}  // namespace orun
