#include "deskset/wx/DesksetIcons.h"

#include <wx/icon.h>

#include "deskset/PictureCodec.h"
#include "deskset/SkinResources.h"
#include "deskset/WxPixmapConversion.h"

namespace orun {

wxIconBundle DesksetIcons() {
  constexpr int kProgramIconId = 611;
  wxIconBundle icons;
  const SkinResource* resource = FindSkinResource(kProgramIconId, SkinResourceKind::Png);
  if (!resource) return icons;
  const std::optional<CPixmap> picture = DecodePicture(resource->bytes, resource->size);
  if (!picture) return icons;
  const wxImage image = ToWxImage(*picture, true);
  for (const int size : {32, 16}) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image.Scale(size, size, wxIMAGE_QUALITY_HIGH)));
    icons.AddIcon(icon);
  }
  return icons;
}

}  // namespace orun
