/*
 * Looks up the program picture among the skin's PNG resources, decodes it into a bitmap and scales
 * that into the icons a window caption needs.
 */
#include "deskset/wx/DesksetIcons.h"

#include <wx/icon.h>

#include "deskset/PictureCodec.h"
#include "deskset/SkinResources.h"
#include "deskset/WxPixmapConversion.h"

namespace orun {

wxBitmap DesksetIconBitmap() {
  constexpr int kProgramIconId = 611;
  const SkinResource* resource = FindSkinResource(kProgramIconId, SkinResourceKind::Png);
  if (!resource) return {};
  const std::optional<CPixmap> picture = DecodePicture(resource->bytes, resource->size);
  return picture ? wxBitmap(ToWxImage(*picture, true)) : wxBitmap();
}

wxIconBundle DesksetIcons() {
  wxIconBundle icons;
  const wxBitmap picture = DesksetIconBitmap();
  if (!picture.IsOk()) return icons;
  const wxImage image = picture.ConvertToImage();
  // Both sizes are scaled from the full picture, so the 16 pixel icon does not inherit the losses
  // of the 32 pixel one.
  for (const int size : {32, 16}) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image.Scale(size, size, wxIMAGE_QUALITY_HIGH)));
    icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace orun
