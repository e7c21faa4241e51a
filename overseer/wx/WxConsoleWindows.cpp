/*
 * Moves a window's place to and from the settings under its name, and brings a list control to a
 * given set of texts by changing only what differs.
 */
#include "overseer/wx/WxConsoleWindows.h"

#include <wx/listctrl.h>

#include "client/wx/CWxWindowPosition.h"
#include "overseer/CConsoleSettings.h"

namespace orun {

void RestoreConsoleWindow(CWxWindowPosition& position, CConsoleSettings& settings, const char* name) {
  position.Restore(ReadWindowPosition(
      [&settings](const std::string& value, std::uint32_t& out) { return settings.ReadSettingDword(value, out); },
      name));
}

void SaveConsoleWindow(CWxWindowPosition& position, CConsoleSettings& settings, const char* name) {
  (void)settings.SetWindowPosition(name, position.RectToSave(), true);
}

void ShowListRows(wxListCtrl& list, const std::vector<std::vector<std::string>>& texts) {
  const long rows = static_cast<long>(texts.size());
  while (list.GetItemCount() > rows) list.DeleteItem(list.GetItemCount() - 1);
  for (long row = 0; row < rows; ++row) {
    // With 5 rows present and 7 wanted, rows 5 and 6 are inserted empty here and filled by the
    // column loop.
    if (row >= list.GetItemCount()) list.InsertItem(row, wxString());
    const std::vector<std::string>& columns = texts[static_cast<std::size_t>(row)];
    // Texts beyond the list's columns are ignored; a shorter row leaves its remaining cells as
    // they were.
    for (std::size_t column = 0; column < columns.size() && static_cast<int>(column) < list.GetColumnCount(); ++column) {
      const wxString text = Wx(columns[column]);
      if (list.GetItemText(row, static_cast<int>(column)) != text) list.SetItem(row, static_cast<int>(column), text);
    }
  }
}

}  // namespace orun
