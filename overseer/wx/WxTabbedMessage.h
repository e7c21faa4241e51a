#pragma once
// An information box whose lines "name<TAB>text" are laid out in two
// aligned columns, whatever the width of each name: a message box's tab
// stops leave a name longer than the first stop out of line. A line without
// a tab spans both columns; the box ends with OK, Return or Escape.
//
// User-interface thread only.
#include <string_view>

class wxWindow;

namespace orun {

void ShowTabbedInformation(wxWindow* parent, std::string_view text, std::string_view caption);

}  // namespace orun
