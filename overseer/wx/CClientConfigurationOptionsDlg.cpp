/*
 * Builds a window for one client's options from a table of rows, with no per-option code. The rows
 * of the logic's layout are cut into groups, each group becomes a captioned box in one of two
 * columns, and each row inside it becomes a caption, an input and a marker. Controls are
 * registered under the ids the rows carry, so the table alone ties a control to its option. Finish
 * comes last, when the whole body is in place.
 */
#include "overseer/wx/CClientConfigurationOptionsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <vector>

namespace orun {
namespace {

using C = OptionControl;

// The layout's groups, each the rows up to the next group.
std::vector<std::span<const OptionRow>> Groups(std::span<const OptionRow> rows) {
  std::vector<std::span<const OptionRow>> groups;
  std::size_t start = 0;
  // Runs one step past the last row so that the end of the table closes the last group. With
  // headings at rows 0 and 4 of 9 rows, the spans are rows 0-3 and 4-8. An empty table gives no
  // groups.
  for (std::size_t i = 1; i <= rows.size(); ++i) {
    if (i == rows.size() || rows[i].control == C::Group) {
      groups.push_back(rows.subspan(start, i - start));
      start = i;
    }
  }
  return groups;
}

}  // namespace

CClientConfigurationOptionsDlg::CClientConfigurationOptionsDlg(wxWindow* parent, CConsoleStore& store,
                                                               IConsoleRequestLink& link, int client)
    : CWxClientRecordDialog(parent, "Client Configuration Options"), m_logic(*this, store, link, client) {
  auto* body = new wxBoxSizer(wxVERTICAL);
  AddSelectedClient(*body);
  const std::array<wxBoxSizer*, 2> column = AddColumns(*body);

  std::size_t height[2] = {0, 0};
  for (const std::span<const OptionRow> rows : Groups(OptionsLayoutRows(m_logic.Layout()))) {
    // The group goes to the column with fewer rows so far, the left one on a tie: groups of 5, 3
    // and 4 rows go left, right, right.
    const int side = height[0] <= height[1] ? 0 : 1;
    height[side] += rows.size();
    wxStaticBoxSizer* group = AddGroup(*column[side], rows.front().text);
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3, 4, 8);
    grid->AddGrowableCol(1);
    group->Add(grid, 1, wxALL | wxEXPAND, 4);
    wxStaticText* prefix = nullptr;
    for (const OptionRow& row : rows.subspan(1)) {
      if (row.control == C::FixedText) {
        // A fixed text takes no grid line of its own. It waits here and is put before the next
        // labelled input, in the same cell.
        prefix = AddLabel(box, row.id, row.text);
        continue;
      }
      if (row.control == C::Check) {
        grid->Add(Register(row.id, new wxCheckBox(box, row.id, wxString::FromUTF8(row.text))), 0,
                  wxALIGN_CENTER_VERTICAL);
        // The check box carries its own caption, so an empty second cell keeps the marker in the
        // third column.
        grid->AddSpacer(0);
      } else {
        grid->Add(AddLabel(box, row.labelId, row.text), 0, wxALIGN_CENTER_VERTICAL);
        auto* cell = new wxBoxSizer(wxHORIZONTAL);
        if (prefix != nullptr) cell->Add(prefix, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
        prefix = nullptr;
        wxWindow* control = nullptr;
        switch (row.control) {
          case C::List: control = new wxChoice(box, row.id); break;
          case C::SoundCombo: control = new wxComboBox(box, row.id); break;
          case C::Digits:
            control = new wxTextCtrl(box, row.id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                     wxTextValidator(wxFILTER_DIGITS));
            break;
          default: control = new wxTextCtrl(box, row.id); break;
        }
        control->SetMinSize(wxSize(row.control == C::Char ? 40 : row.control == C::List ? 260 : 160, -1));
        if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
          if (row.control == C::Char) edit->SetMaxLength(1);
          // One character less than the row's limit can be typed: a limit of 32 allows 31.
          if (row.field == OptionField::Text8) edit->SetMaxLength(row.limit - 1);
        }
        cell->Add(Register(row.id, control), 1, wxEXPAND);
        // The button takes the id after its combo's, so no other row of the layout may use that
        // id.
        if (row.control == C::SoundCombo)
          cell->Add(Register(row.id + 1, new wxButton(box, row.id + 1, "...", wxDefaultPosition, wxSize(40, -1))), 0,
                    wxLEFT, 2);
        grid->Add(cell, 1, wxEXPAND);
      }
      // The marker's space is kept while it is hidden, so the inputs do not move when it appears.
      grid->Add(AddMarker(box, row.marker), 0, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    }
  }
  Finish(body);
}

}  // namespace orun
