/*
 * Splits a text at its line breaks and stacks the pieces in a modal box in their order.
 * Neighbouring untabbed lines gather into one label and neighbouring tabbed lines into one grid; a
 * change of kind ends the running block.
 */
#include "overseer/wx/WxTabbedMessage.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

#include "overseer/wx/WxConsoleWindows.h"

namespace orun {

void ShowTabbedInformation(wxWindow* parent, std::string_view text, std::string_view caption) {
  wxDialog box(parent, wxID_ANY, Wx(caption));
  auto* top = new wxBoxSizer(wxVERTICAL);
  wxFlexGridSizer* grid = nullptr;  // the columns of the tabbed lines in a row
  std::string plain;                 // the untabbed lines in a row
  auto addPlain = [&] {
    // Lets the loop call this for every tabbed line, whether or not text is waiting.
    if (plain.empty()) return;
    plain.pop_back();  // its last line break
    top->Add(new wxStaticText(&box, wxID_ANY, Wx(plain)), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    plain.clear();
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    // After a last line without a break, start passes the size and the loop ends.
    start = end + 1;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      // The next tabbed line then opens a new grid below this text.
      grid = nullptr;
      plain.append(line).push_back('\n');
      continue;
    }
    addPlain();
    if (grid == nullptr) {
      grid = new wxFlexGridSizer(2, 2, 12);
      top->Add(grid, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    }
    grid->Add(new wxStaticText(&box, wxID_ANY, Wx(line.substr(0, tab))));
    // Only the first tab splits; later ones stay in the second column's text.
    grid->Add(new wxStaticText(&box, wxID_ANY, Wx(line.substr(tab + 1))));
  }
  addPlain();
  auto* ok = new wxButton(&box, wxID_OK, "OK");
  ok->SetDefault();
  box.SetEscapeId(wxID_OK);
  top->Add(ok, 0, wxALIGN_CENTER | wxALL, 12);
  box.SetSizerAndFit(top);
  box.CentreOnParent();
  ok->SetFocus();
  box.ShowModal();
}

}  // namespace orun
