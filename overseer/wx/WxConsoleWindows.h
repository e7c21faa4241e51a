#pragma once
// Small pieces the console's thin windows share: UTF-8 to the toolkit, a
// window's place under its name in the console's settings, and a report
// list whose rows are rewritten in place (appended and trimmed at the end),
// so a live view does not flicker or lose its scroll position.
//
// Threads: the user-interface thread.
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

class wxListCtrl;

namespace orun {

class CConsoleSettings;
class CWxWindowPosition;

inline wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

void RestoreConsoleWindow(CWxWindowPosition& position, CConsoleSettings& settings, const char* name);
void SaveConsoleWindow(CWxWindowPosition& position, CConsoleSettings& settings, const char* name);

// Row i gets texts[i] in its columns; rows beyond texts.size() go.
void ShowListRows(wxListCtrl& list, const std::vector<std::vector<std::string>>& texts);

}  // namespace orun
