#pragma once
// Deskset's program icon (resource 611) as its windows show it: the large
// picture and a 16 x 16 one. User-interface thread only.
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace orun {

// Invalid when the picture cannot be decoded.
wxBitmap DesksetIconBitmap();
// The large icon and the small one; empty without the picture.
wxIconBundle DesksetIcons();

}  // namespace orun
