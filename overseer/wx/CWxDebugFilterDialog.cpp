/*
 * Shows the filter words in a list and turns clicks, buttons and timer ticks into calls on
 * m_logic, which answers through the IDebugFilterView methods: it fills the rows, moves the
 * selection, enables buttons, asks questions and ends the window. Adding or changing a word runs a
 * second, nested modal dialog that works on a DebugFilterFields value and hands it back only when
 * accepted. Opening runs in a fixed order: build the controls, restore the position, open the
 * logic, start the timers.
 */
#include "overseer/wx/CWxDebugFilterDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/WxListColumns.h"
#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/WxRefusedField.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/WxConsoleWindows.h"

namespace orun {
namespace {

constexpr const char* kPositionName = "DebugLogFilterList";
constexpr const char* kSubcategoryRefused = "Subcategory: \"All\" or a number from 0 to 63.";

wxString Title(const char* caption) {
  return Wx(WindowTitle(kProductShortName, caption, CConsoleSettings::GetProfileName()));
}

// The edit window of one word: four choices and the subcategory's edit.
class CWxDebugFilterEditDialog final : public wxDialog {
 public:
  // Each choice is preselected from fields, so the same window serves a new word and an existing
  // one. Only the identifier choices are read from the store.
  CWxDebugFilterEditDialog(wxWindow* parent, const CConsoleStore& store, const DebugFilterFields& fields)
      : wxDialog(parent, wxID_ANY, Title("Debug Filter Configuraton Add/Edit")) {
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    m_type = AddChoice(*grid, "Type", DebugFilterTypeChoices(), fields.type);
    m_target = AddChoice(*grid, "Target", DebugFilterTargetChoices(), fields.target);
    m_category = AddChoice(*grid, "Category", DebugFilterCategoryChoices(), fields.category);
    grid->Add(new wxStaticText(this, wxID_ANY, "Subcategory"), 0, wxALIGN_CENTER_VERTICAL);
    m_subcategory = new wxTextCtrl(this, 1135, Wx(SubcategoryText(fields.subcategory)));
    grid->Add(m_subcategory, 0, wxEXPAND);
    m_identifier = AddChoice(*grid, "Identifier", DebugFilterIdentifierChoices(store), fields.identifier);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);
    // A refused subcategory keeps the window open, its field ready for the correction.
    Bind(
        wxEVT_BUTTON,
        [this, parent](wxCommandEvent& event) {
          // The probe is thrown away: this read only tests the input. Skip passes the click on to
          // wxDialog's own OK handling, which ends the modal loop; without it the window stays
          // open.
          DebugFilterFields probe;
          if (Read(probe)) {
            event.Skip();
            return;
          }
          wxMessageBox(kSubcategoryRefused, parent->GetLabel(), wxOK | wxICON_WARNING, this);
          FocusRefusedField(m_subcategory);
        },
        wxID_OK);
  }
  // False when the subcategory is neither "All" nor a number 0-63.
  bool Read(DebugFilterFields& fields) const {
    // Collects into a local first, so a refused subcategory leaves the caller's fields untouched.
    DebugFilterFields read;
    read.type = Value(m_type);
    read.target = Value(m_target);
    read.category = Value(m_category);
    read.identifier = Value(m_identifier);
    if (!ReadSubcategoryText(m_subcategory->GetValue().utf8_string(), read.subcategory)) return false;
    fields = read;
    return true;
  }

 private:
  // Ties a box to the items it was filled from. Both keep the same order, so a selection index is
  // also an index into items.
  struct Choice {
    wxChoice* box = nullptr;
    DebugFilterChoices items;
  };
  Choice AddChoice(wxSizer& grid, const char* label, DebugFilterChoices items, std::uint32_t value) {
    grid.Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    Choice choice{new wxChoice(this, wxID_ANY), std::move(items)};
    for (std::size_t i = 0; i < choice.items.size(); ++i) {
      choice.box->Append(Wx(choice.items[i].first));
      // A value that matches no item leaves the box without a selection, which Value then reads as
      // the last item.
      if (choice.items[i].second == value) choice.box->SetSelection(static_cast<int>(i));
    }
    grid.Add(choice.box, 0, wxEXPAND);
    return choice;
  }
  // The number behind the selected entry. With three items, selection 1 gives items[1].second,
  // while no selection (-1) gives items[2].second. The list must not be empty, as back() is the
  // fallback.
  static std::uint32_t Value(const Choice& choice) {
    const int at = choice.box->GetSelection();
    return at >= 0 && static_cast<std::size_t>(at) < choice.items.size() ? choice.items[at].second
                                                                          : choice.items.back().second;
  }
  Choice m_type, m_target, m_category, m_identifier;
  wxTextCtrl* m_subcategory = nullptr;
};

}  // namespace

// m_logic is constructed while m_list is still null and m_buttons empty, so the view methods can
// be used only from Open on, at the end of this body.
CWxDebugFilterDialog::CWxDebugFilterDialog(wxWindow* parent, IConsoleViewLink& link, CConsoleStore& store,
                                           CConsoleSettings& settings)
    : wxDialog(parent, wxID_ANY, Title("Debug Filter Configuration"), wxDefaultPosition, wxSize(560, 360),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_store(store), m_settings(settings), m_position(*this, kPositionName, true), m_logic(link, *this, store),
      m_timers(this) {
  using L = CDebugFilterLogic;
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Filter List");
  m_list = new wxListCtrl(group->GetStaticBox(), 1115, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  LetListScroll(*m_list);
  const std::pair<const char*, int> columns[] = {
      {"Type", 80}, {"Target", 80}, {"Category", 200}, {"Subcategory", 80}, {"Identifier", 80}};
  for (const auto& [header, width] : columns) AppendWholeColumn(*m_list, header, width);
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { m_logic.OnRowClicked(event.GetIndex()); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
               [this](wxListEvent& event) { m_logic.OnRowDoubleClicked(event.GetIndex()); });
  group->Add(m_list, 1, wxEXPAND | wxALL, 2);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const std::pair<int, const char*> labels[] = {
      {L::kAdd, "Add"}, {L::kEdit, "Edit"}, {L::kDelete, "Delete"}, {L::kOk, "OK"}, {L::kCancel, "Cancel"}};
  for (const auto& [id, label] : labels) {
    // OK and Cancel carry the stock wx ids, which lets Escape reach Cancel, but the handler and
    // m_buttons keep the logic's own ids.
    auto* button = new wxButton(this, id == L::kOk ? wxID_OK : id == L::kCancel ? wxID_CANCEL : id, label);
    // The event is not skipped, so wxDialog's default closing does not run for OK or Cancel; the
    // window ends when the logic calls EndDialog.
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { m_logic.OnButton(id); });
    buttons->Add(button, 0, wxALL, 4);
    m_buttons[id] = button;
  }
  m_buttons[L::kEdit]->SetDefault();
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(group, 1, wxEXPAND | wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT);
  SetSizer(top);
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  // The close box counts as Cancel, so the logic sees this way out too.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_logic.OnButton(CDebugFilterLogic::kCancel); });
  RestoreConsoleWindow(m_position, m_settings, kPositionName);
  // Needs the list and the buttons in place; the timers follow, so no tick comes before the logic
  // is open.
  m_logic.Open();
  m_timers.Start();
}

// Runs while the window and all members still exist: ticks end first, then the position is saved
// under the name it was restored from.
CWxDebugFilterDialog::~CWxDebugFilterDialog() {
  m_timers.Stop();
  SaveConsoleWindow(m_position, m_settings, kPositionName);
}

// The order of the texts must match the columns added in the constructor.
void CWxDebugFilterDialog::ShowRows(const std::vector<DebugFilterRow>& rows) {
  std::vector<std::vector<std::string>> texts;
  texts.reserve(rows.size());
  for (const DebugFilterRow& r : rows) texts.push_back({r.type, r.target, r.category, r.subcategory, r.identifier});
  ShowListRows(*m_list, texts);
}

// Clears the other selected rows before selecting this one; a negative row just clears. With row 1
// selected, SelectRow(3) clears 1 and sets 3. A row already selected is not set again, which would
// be a needless change of state on a list whose selection events go back to the logic.
void CWxDebugFilterDialog::SelectRow(int row) {
  for (long item = -1; (item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    if (item != row) m_list->SetItemState(item, 0, wxLIST_STATE_SELECTED);
  if (row >= 0 && !(m_list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
    m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// An id without a button here is ignored.
void CWxDebugFilterDialog::EnableButton(int id, bool enabled) {
  if (auto it = m_buttons.find(id); it != m_buttons.end()) it->second->Enable(enabled);
}

// True only after OK with readable input; on Cancel, Read is not reached and fields keeps its
// values.
bool CWxDebugFilterDialog::EditWord(DebugFilterFields& fields) {
  CWxDebugFilterEditDialog dialog(this, m_store, fields);
  return dialog.ShowModal() == wxID_OK && dialog.Read(fields);
}

bool CWxDebugFilterDialog::Confirm(std::string_view text, std::string_view caption) {
  return wxMessageBox(Wx(text), Wx(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

void CWxDebugFilterDialog::ShowMessage(std::string_view text) {
  wxMessageBox(Wx(text), GetTitle(), wxOK | wxICON_WARNING, this);
}

// EndModal is valid only inside ShowModal, so this window has to be run modally.
void CWxDebugFilterDialog::EndDialog(bool ok) { EndModal(ok ? wxID_OK : wxID_CANCEL); }

}  // namespace orun
