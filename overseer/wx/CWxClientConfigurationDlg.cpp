/*
 * Shows the client list with its command buttons and runs as the view of
 * CClientConfigurationLogic. Clicks, button presses and timer ticks are handed to the logic, which
 * answers through the view methods that set columns, rows, selection and button states. The list
 * is virtual and stores no texts, so the logic must be able to supply a cell whenever the list
 * draws. Build has to create the controls before the logic is opened, since the view methods work
 * on them. Run adds what belongs to one showing: the saved window position and the connection
 * timer.
 */
#include "overseer/wx/CWxClientConfigurationDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "client/wx/WxListColumns.h"
#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "client/wx/CWxWindowPosition.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/CWxClientConfigurationEditDlg.h"
#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

using C = CClientConfigurationLogic;

// The columns SetRowCount measures and widens; the numbers must match the logic's column order.
constexpr int kKindColumn = 0, kTypeColumn = 1;

wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// The rows' texts are the logic's, asked for the rows on screen only.
class CClientList final : public wxListCtrl {
 public:
  // Only a reference to the logic is kept. A virtual list takes its number of rows from
  // SetItemCount, not from inserted items.
  CClientList(wxWindow* parent, const CClientConfigurationLogic& logic)
      : wxListCtrl(parent, 1048, wxDefaultPosition, wxSize(760, 300), wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES |
                                                                          wxLC_VRULES),
        m_logic(logic) {}

 private:
  // Row and column go to the logic unchanged, so the list's columns must stand in the order
  // CellText expects.
  wxString OnGetItemText(long item, long column) const override {
    return Wx(m_logic.CellText(static_cast<int>(item), static_cast<int>(column)));
  }
  const CClientConfigurationLogic& m_logic;
};

// "Edit Confirmation": Template (OK), Unlink (100) or Cancel.
constexpr int kUnlinkAnswer = 100;
// The OK and Cancel ids are closed by wxDialog itself; Unlink has an id of its own and needs the
// handler that ends the dialog with 100. Any result other than wxID_OK or 100, such as that of
// Escape, becomes Cancel.
TemplateQueryAnswer AskAboutTemplate(wxWindow* parent) {
  wxDialog dialog(parent, wxID_ANY, "Edit Confirmation");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(&dialog, 1182,
                            "The selected item is a linked to a template.\n\rPress Edit Template to edit the base "
                            "template.\n\rPress Unlink to edit this individual client. "),
           0, wxALL, 12);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(&dialog, wxID_OK, "Template"), 0, wxALL, 4);
  auto* unlink = new wxButton(&dialog, 1187, "Unlink");
  unlink->Bind(wxEVT_BUTTON, [&dialog](wxCommandEvent&) { dialog.EndModal(kUnlinkAnswer); });
  buttons->Add(unlink, 0, wxALL, 4);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
  dialog.SetSizerAndFit(top);
  dialog.CentreOnParent();
  const int answer = dialog.ShowModal();
  return answer == wxID_OK ? TemplateQueryAnswer::Template
         : answer == kUnlinkAnswer ? TemplateQueryAnswer::Unlink
                                   : TemplateQueryAnswer::Cancel;
}

}  // namespace

CWxClientConfigurationDlg::CWxClientConfigurationDlg(wxWindow* parent, IClientConfigurationLink& link,
                                                     CConsoleStore& store, CConsoleSettings& settings,
                                                     IClientDialogOpener& dialogs)
    : wxDialog(parent, wxID_ANY,
               wxString::FromUTF8(
                   WindowTitle(kProductShortName, "Client Configuration", CConsoleSettings::GetProfileName())),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_link(link),
      m_store(store),
      m_settings(settings),
      m_logic(*this, link, store, dialogs),
      m_timer(this, C::kConnectionTimer) {
  // Must precede Open: the view methods use m_list and m_buttons, which are not filled until Build
  // has run.
  Build();
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  // No Cancel button: Escape closes the window as the close box does.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    // Other keys are skipped so that they go on to the list and the buttons; without that the hook
    // would swallow them.
    if (event.GetKeyCode() == WXK_ESCAPE) EndDialog();
    else event.Skip();
  });
  m_logic.Open();
  Layout();
  Fit();
}

// Stops the ticks before the members that the timer handler uses are destroyed.
CWxClientConfigurationDlg::~CWxClientConfigurationDlg() { m_timer.Stop(); }

void CWxClientConfigurationDlg::Build() {
  m_list = new CClientList(this, m_logic);
  m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { m_logic.OnColumnClick(event.GetColumn()); });
  // Only the mouse moves the current client: a click once the list has
  // taken it, a double click on a row.
  m_list->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // Skip lets the list change its selection, and CallAfter delays the logic until this event is
    // done. Called directly, OnClick would still find the previous selection.
    event.Skip();
    CallAfter([this] { m_logic.OnClick(); });
  });
  m_list->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    int flags = 0;
    // The row is worked out now, from the position of the click, because the list may have
    // scrolled or changed by the time the delayed call runs. A double click outside the rows gives
    // -1, which is passed on as it is.
    const long row = m_list->HitTest(event.GetPosition(), flags);
    event.Skip();
    CallAfter([this, row] { m_logic.OnDoubleClick(static_cast<int>(row)); });
  });

  auto* listBox = new wxStaticBoxSizer(wxVERTICAL, this, "Client List");
  listBox->Add(m_list, 1, wxEXPAND | wxALL, 4);
  auto* side = new wxBoxSizer(wxVERTICAL);
  AddButton(*side, C::kAdd, "Add");
  AddButton(*side, C::kEdit, "Edit");
  AddButton(*side, C::kDelete, "Delete");
  AddButton(*side, C::kDuplicate, "Duplicate");
  // Needs the Edit button to have been added already: looking up a missing id with [] would insert
  // a null pointer and call through it.
  m_buttons[C::kEdit]->SetDefault();
  auto* upper = new wxBoxSizer(wxHORIZONTAL);
  upper->Add(listBox, 1, wxEXPAND | wxALL, 4);
  upper->Add(side, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);

  auto* selected = new wxStaticBoxSizer(wxHORIZONTAL, this, "Selected Client");
  AddButton(*selected, C::kSelectorAssignments, "Selector Assignments ...");
  AddButton(*selected, C::kAudioSettings, "Audio Settings ...");
  AddButton(*selected, C::kOptions, "Options ...");
  auto* templates = new wxStaticBoxSizer(wxVERTICAL, this, "Templates");
  // Each link beside its unlink: two columns leave the row beside
  // "Selected Client" narrow enough for a 1024-pixel screen.
  auto* grid = new wxGridSizer(3, 2, 2, 2);
  // The grid fills row by row, so each link must be added directly before its unlink to share a
  // row with it.
  AddButton(*grid, C::kLinkSelectorAssignments, "Link Selector Assignments");
  AddButton(*grid, C::kUnlinkSelectorAssignments, "Unlink Selector Assignments");
  AddButton(*grid, C::kLinkAudioSettings, "Link Audio Settings");
  AddButton(*grid, C::kUnlinkAudioSettings, "Unlink Audio Settings");
  AddButton(*grid, C::kLinkOptions, "Link Options");
  AddButton(*grid, C::kUnlinkOptions, "Unlink Options");
  templates->Add(grid, 0, wxALL, 2);
  // Side by side where the screen has the room; a larger font stacks them
  // rather than push the right-hand buttons off the screen.
  const bool sideBySide = selected->GetMinSize().x + templates->GetMinSize().x + 16 <= CWxClientAreas::Room(*this).x;
  // The 16 in the test above is the 4-pixel border on both sides of the two boxes. Minimum widths
  // of 420 and 560 need 996 and fit a room of 1024; 480 and 560 need 1056, so the boxes are
  // stacked.
  auto* lower = new wxBoxSizer(sideBySide ? wxHORIZONTAL : wxVERTICAL);
  // The two wx flags belong to different enum types, so both are turned into int to give the
  // conditional a single type.
  const int selectedFlags = sideBySide ? int{wxALIGN_BOTTOM} : int{wxEXPAND};
  lower->Add(selected, sideBySide ? 1 : 0, selectedFlags | wxALL, 4);
  lower->Add(templates, 0, (sideBySide ? wxALIGN_BOTTOM : wxALIGN_RIGHT) | wxALL, 4);

  auto* top = new wxBoxSizer(wxVERTICAL);
  // Only the upper part has a proportion, so the list takes the extra height when the window
  // grows.
  top->Add(upper, 1, wxEXPAND);
  top->Add(lower, 0, wxEXPAND);
  SetSizer(top);
}

// Creates a button, reports its presses to the logic under its id and records it in m_buttons.
// EnableButton finds only buttons made here.
void CWxClientConfigurationDlg::AddButton(wxSizer& sizer, int id, const char* text) {
  auto* button = new wxButton(this, id, text);
  button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { m_logic.OnButton(id); });
  sizer.Add(button, 0, wxEXPAND | wxALL, 2);
  m_buttons[id] = button;
}

void CWxClientConfigurationDlg::Run() {
  // Restores the position if stored.left is set and otherwise centres on the parent. The position
  // is saved after ShowModal returns, while the window still exists, so it is kept however the
  // dialog was closed.
  CWxWindowPosition position(*this, C::kWindowPositionName, true);
  const StoredWindowPosition stored = m_settings.GetWindowPosition(C::kWindowPositionName);
  if (stored.left) position.Restore(stored);
  else CentreOnParent();
  // The timer runs only while the window is shown, so the logic gets no ticks before or after.
  m_timer.Start(C::kConnectionTimerMs);
  ShowModal();
  m_timer.Stop();
  (void)m_settings.SetWindowPosition(C::kWindowPositionName, position.RectToSave(), true);
}

// Changes a column that exists and appends one that does not. An appended column lands at the end
// whatever its number: with two columns present, a call for column 5 creates column 2. New columns
// must therefore be set in ascending order.
void CWxClientConfigurationDlg::SetColumn(int column, std::string_view header, int width) {
  if (column < m_list->GetColumnCount()) {
    wxListItem item;
    item.SetText(Wx(header));
    m_list->SetColumn(column, item);
    SetWholeColumnWidth(*m_list, column, width);
  } else {
    AppendWholeColumn(*m_list, Wx(header), width);
  }
}

void CWxClientConfigurationDlg::SetColumnWidth(int column, int width) { SetWholeColumnWidth(*m_list, column, width); }

// Both columns must already exist. Unlike drawing, the measuring asks the logic for every row, so
// its cost grows with the number of clients.
void CWxClientConfigurationDlg::SetRowCount(int rows) {
  m_list->SetItemCount(rows);
  // The client types' names are the program's own: shown whole.
  for (const int column : {kKindColumn, kTypeColumn}) {
    std::vector<wxString> names;
    for (int row = 0; row < rows; ++row) names.push_back(Wx(m_logic.CellText(row, column)));
    WidenColumnToTexts(*m_list, column, names);
  }
  // The count may be unchanged while the texts differ, so the repaint is requested explicitly.
  m_list->Refresh();
}

// The search starts before the first row with -1 and ends when GetNextItem returns -1, so the rows
// come out in ascending order and an empty selection gives an empty vector.
std::vector<int> CWxClientConfigurationDlg::SelectedRows() const {
  std::vector<int> rows;
  for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
       row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(row));
  return rows;
}

// Replaces the selection. Clearing works on the copy that SelectedRows returned, so changing
// states does not disturb the loop. Negative rows are skipped, and the last valid one ends up with
// the focus: {2, -1, 5} selects 2 and 5 and focuses 5.
void CWxClientConfigurationDlg::SelectRows(const std::vector<int>& rows) {
  for (int row : SelectedRows()) m_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  for (int row : rows) {
    if (row < 0) continue;
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
  }
}

// Uses find rather than [], so an id without a button is ignored and adds no null entry to the
// map.
void CWxClientConfigurationDlg::EnableButton(int id, bool enabled) {
  if (auto it = m_buttons.find(id); it != m_buttons.end()) it->second->Enable(enabled);
}

bool CWxClientConfigurationDlg::Confirm(std::string_view text, std::string_view caption) {
  return wxMessageBox(Wx(text), Wx(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// The edit dialog lives on the stack and is modal over this one, so the call returns only after it
// closes, with its result unchanged.
int CWxClientConfigurationDlg::RunEditDialog(int client, int source) {
  CWxClientConfigurationEditDlg dialog(this, m_link, m_store, client, source);
  return dialog.Run();
}

TemplateQueryAnswer CWxClientConfigurationDlg::RunTemplateQuery() { return AskAboutTemplate(this); }

// EndModal is valid only during ShowModal, so a call made while the dialog is not modal does
// nothing. Run ignores the result code.
void CWxClientConfigurationDlg::EndDialog() {
  if (IsModal()) EndModal(wxID_CANCEL);
}

}  // namespace orun
