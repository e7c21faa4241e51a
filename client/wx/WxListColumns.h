#pragma once
// Report-list columns that show their texts whole at any font size: the
// widths the windows ask for are pixels at the usual font, so a larger one
// (or a longer text) would cut a header or a cell to "Subcategor" or
// "Four-Wire Interfa…". A width asked for grows to what the header's text
// needs; width 0 keeps a column hidden. User-interface thread only.
#include <wx/string.h>

#include <vector>

class wxListCtrl;

namespace orun {

// width, or the header's text width in list's font with the header's own
// padding when that is wider; 0 stays 0.
int WholeHeaderWidth(const wxListCtrl& list, const wxString& header, int width);
// Appends a column of at least its header's width.
void AppendWholeColumn(wxListCtrl& list, const wxString& header, int width);
// Sets a column's width, at least its header's (0 hides it).
void SetWholeColumnWidth(wxListCtrl& list, int column, int width);
// A report list made without a size scrolls its own columns and rows: its
// layout needs room for a few of them, not for every column side by side
// (the toolkit's best size), which would make its window wider than the
// screen.
void LetListScroll(wxListCtrl& list);
// Widens a shown column to the widest of texts (its cells), never narrows it.
void WidenColumnToTexts(wxListCtrl& list, int column, const std::vector<wxString>& texts);
// Widens each shown column of a list that holds its rows (not a virtual
// one) to its widest cell.
void WidenColumnsToCells(wxListCtrl& list);

}  // namespace orun
