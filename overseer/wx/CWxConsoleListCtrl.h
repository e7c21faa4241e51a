#pragma once
// A report list of the console's list dialogs, shown from a model's columns
// and rows (ConsoleListModel.h): full-row selection, grid lines, one row
// selectable at a time; the rows are read when drawn, so a long list costs
// nothing to show again after a sort. Each column is as wide as its widest
// cell shown: no text is cut.
//
// Threads: the user-interface thread.
#include <wx/listctrl.h>

#include <vector>

#include "overseer/ConsoleListModel.h"

namespace orun {

class CWxConsoleListCtrl final : public wxListCtrl {
 public:
  CWxConsoleListCtrl(wxWindow* parent, int id, wxSize size);

  void SetColumns(const std::vector<ConsoleListColumn>& columns);
  // rows outlive the next ShowRows; selected -1 selects none. Selection
  // events raised meanwhile are the list's own (IsShowing is true).
  void ShowRows(const std::vector<ConsoleListRow>& rows, int selected);
  bool IsShowing() const { return m_showing; }

 private:
  wxString OnGetItemText(long item, long column) const override;

  const std::vector<ConsoleListRow>* m_rows = nullptr;
  bool m_showing = false;
};

}  // namespace orun
