#include "deskset/wx/DesksetIcons.h"

#include <wx/icon.h>

#include "deskset/PictureCodec.h"
#include "deskset/SkinResources.h"
#include "deskset/WxPixmapConversion.h"

namespace orun {
namespace {

constexpr int kIconResource = 611;
constexpr int kSmallIconSize = 16;

wxIcon IconOf(const wxImage& image) {
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  return icon;
}

}  // namespace

wxBitmap DesksetIconBitmap() {
  const SkinResource* resource = FindSkinResource(kIconResource, SkinResourceKind::Png);
  if (!resource) return {};
  const std::optional<CPixmap> picture = DecodePicture(resource->bytes, resource->size);
  return picture ? wxBitmap(ToWxImage(*picture, true)) : wxBitmap();
}

wxIconBundle DesksetIcons() {
  wxIconBundle icons;
  const wxBitmap large = DesksetIconBitmap();
  if (!large.IsOk()) return icons;
  const wxImage image = large.ConvertToImage();
  icons.AddIcon(IconOf(image));
  icons.AddIcon(IconOf(image.Scale(kSmallIconSize, kSmallIconSize, wxIMAGE_QUALITY_HIGH)));
  return icons;
}

}  // namespace orun
