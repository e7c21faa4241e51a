/*
 * Sizes report-list columns from text measured in the list's own font. Header-driven widths go
 * through WholeHeaderWidth, whether a column is being appended or resized. Cell-driven widths
 * start from the column's present width and only grow it, so columns and rows must be in place
 * before they are computed.
 */
#include "client/wx/WxListColumns.h"

#include <wx/listctrl.h>

#include <algorithm>

namespace orun {
namespace {

// A header's padding around its text (the toolkit's button border, and
// the sort arrow's place), and a cell's, in average character widths.
constexpr int kHeaderPaddingChars = 4;
constexpr int kCellPaddingChars = 2;
// The room a scrolling list's layout asks for, in characters and rows.
constexpr int kScrollingListChars = 40, kScrollingListRows = 6;

wxString HeaderText(const wxListCtrl& list, int column) {
  // GetColumn fills in only the fields named in the mask, so without the text mask the header
  // would come back empty.
  wxListItem item;
  item.SetMask(wxLIST_MASK_TEXT);
  return list.GetColumn(column, item) ? item.GetText() : wxString();
}

}  // namespace

int WholeHeaderWidth(const wxListCtrl& list, const wxString& header, int width) {
  // Zero hides a column, and negative widths are the toolkit's automatic sizes; both must pass
  // through unchanged.
  if (width <= 0 || header.empty()) return width;
  // With 7-pixel average characters an 80-pixel header needs 80 + 4 * 7 = 108: a requested 90
  // becomes 108, and 150 stays.
  return std::max(width, list.GetTextExtent(header).x + kHeaderPaddingChars * list.GetCharWidth());
}

void AppendWholeColumn(wxListCtrl& list, const wxString& header, int width) {
  list.AppendColumn(header, wxLIST_FORMAT_LEFT, WholeHeaderWidth(list, header, width));
}

void SetWholeColumnWidth(wxListCtrl& list, int column, int width) {
  list.SetColumnWidth(column, WholeHeaderWidth(list, HeaderText(list, column), width));
}

void LetListScroll(wxListCtrl& list) {
  list.SetMinSize(wxSize(kScrollingListChars * list.GetCharWidth(), kScrollingListRows * list.GetCharHeight()));
}

void WidenColumnToTexts(wxListCtrl& list, int column, const std::vector<wxString>& texts) {
  const int width = list.GetColumnWidth(column);
  if (width <= 0) return;
  int widest = 0;
  for (const wxString& text : texts) widest = std::max(widest, list.GetTextExtent(text).x);
  // With no texts, or only empty ones, the padding alone must not widen the column.
  if (widest == 0) return;
  widest += kCellPaddingChars * list.GetCharWidth();
  if (widest > width) list.SetColumnWidth(column, widest);
}

void WidenColumnsToCells(wxListCtrl& list) {
  for (int column = 0; column < list.GetColumnCount(); ++column) {
    std::vector<wxString> cells;
    for (long row = 0; row < list.GetItemCount(); ++row) cells.push_back(list.GetItemText(row, column));
    WidenColumnToTexts(list, column, cells);
  }
}

}  // namespace orun
