#pragma once
// Deskset's program icon (picture 611) at 32 and 16 pixels, for its dialogs' captions.
#include <wx/iconbndl.h>

namespace orun {

wxIconBundle DesksetIcons();

}  // namespace orun
