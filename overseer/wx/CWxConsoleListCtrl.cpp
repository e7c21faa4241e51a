/*
 * Draws a virtual list straight from rows that the caller owns: ShowRows keeps only a pointer to
 * them, and the toolkit asks OnGetItemText for each cell it needs. Columns are set first, since
 * ShowRows widens those that exist to fit the texts.
 */
#include "overseer/wx/CWxConsoleListCtrl.h"

#include "client/wx/WxListColumns.h"

namespace orun {

CWxConsoleListCtrl::CWxConsoleListCtrl(wxWindow* parent, int id, wxSize size)
    : wxListCtrl(parent, id, wxDefaultPosition, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES) {}

void CWxConsoleListCtrl::SetColumns(const std::vector<ConsoleListColumn>& columns) {
  DeleteAllColumns();
  for (std::size_t i = 0; i < columns.size(); ++i)
    InsertColumn(static_cast<long>(i), wxString::FromUTF8(columns[i].header), wxLIST_FORMAT_LEFT,
                 WholeHeaderWidth(*this, wxString::FromUTF8(columns[i].header), columns[i].width));
}

void CWxConsoleListCtrl::ShowRows(const std::vector<ConsoleListRow>& rows, int selected) {
  // Raised before the selection is touched, so that handlers can tell these events from the
  // user's.
  m_showing = true;
  m_rows = &rows;
  // A virtual list keeps its selection by index, so the old one is cleared before the same index
  // can mean another row.
  for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
       item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    SetItemState(item, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  SetItemCount(static_cast<long>(rows.size()));
  // Cells shown whole ("Orun Portlink: 2-Way Radio Interface", "Talk and
  // Listen"): a column grows to its widest, and the list scrolls sideways.
  for (int column = 0; column < GetColumnCount(); ++column) {
    std::vector<wxString> cells;
    for (const ConsoleListRow& row : rows)
      if (column < static_cast<int>(row.cells.size())) cells.push_back(wxString::FromUTF8(row.cells[column]));
    WidenColumnToTexts(*this, column, cells);
  }
  if (selected >= 0 && selected < static_cast<int>(rows.size())) {
    SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(selected);
  }
  Refresh();
  m_showing = false;
}

wxString CWxConsoleListCtrl::OnGetItemText(long item, long column) const {
  // The pointer changes before the item count does, so an index from a longer old list may still
  // arrive; it gets an empty text, as does a row with fewer cells than columns.
  if (m_rows == nullptr || item < 0 || item >= static_cast<long>(m_rows->size())) return {};
  const std::vector<std::string>& cells = (*m_rows)[item].cells;
  return column >= 0 && column < static_cast<long>(cells.size()) ? wxString::FromUTF8(cells[column]) : wxString();
}

}  // namespace orun
