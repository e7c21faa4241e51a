#pragma once
// Deskset's program icon (picture 611): at 32 and 16 pixels for its dialogs'
// captions, and whole for its About box. User-interface thread only.
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace orun {

wxIconBundle DesksetIcons();
// Invalid when the picture cannot be decoded.
wxBitmap DesksetIconBitmap();

}  // namespace orun
