/*
 * Shows one client's selector assignments and passes each user action to the logic, which answers
 * through the view methods in the second half. The left list is virtual and reads its texts from
 * the logic's model, while the right list holds its own copies and is changed row by row. Changes
 * the window makes to the lists itself raise the same events as the user's, so m_filling is set
 * around them and the handlers ignore what arrives meanwhile. Construction only builds the
 * controls; Begin then opens the logic and starts the timer, and EndDialog is the logic's way to
 * close the window.
 */
#include "overseer/wx/CClientConfigurationSelectorAssignmentsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "client/wx/WxListColumns.h"
#include "client/wx/CWxWindowPosition.h"
#include "client/wx/WindowFunctions.h"
#include "client/wx/WxRefusedField.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/CHotKeySelectionDlg.h"

namespace orun {
namespace {

using L = CSelectorAssignmentsLogic;

// The length is passed because a string_view need not end in a null character.
wxString Wx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// Columns of the left list that ShowLeftRows widens until their longest name fits.
constexpr int kLeftKindColumn = 1, kLeftTypeColumn = 5;
constexpr long kListStyle = wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN;

// The left list shows its rows from the model (it may hold every label of a large system).
class CLeftListCtrl final : public wxListCtrl {
 public:
  // Keeps a reference to the logic's list, not a copy. After the model changes, the control must
  // be given the new count and be refreshed, as ShowLeftRows does.
  CLeftListCtrl(wxWindow* parent, const CSelectorLeftList& list)
      : wxListCtrl(parent, L::kLeftList, wxDefaultPosition, wxSize(520, 300), kListStyle | wxLC_VIRTUAL),
        m_list(list) {}

 private:
  // The control's row count is set only in ShowLeftRows, so the model may by then have fewer rows
  // than the control asks for. Such a request gets an empty text instead of reading past the end.
  wxString OnGetItemText(long item, long column) const override {
    if (item < 0 || item >= m_list.Count() || column < 0 || column >= CSelectorLeftList::kColumns) return {};
    return Wx(m_list.At(static_cast<int>(item)).cells[column]);
  }
  const CSelectorLeftList& m_list;
};

struct ButtonText {
  int id;
  const char* text;
};
// The order here is the order in the window, from top to bottom.
constexpr ButtonText kButtons[] = {
    {L::kSplitTalkListen, "--->  Split Talk/Listen   --->"},
    {L::kTalkOnly, "--->  Talk Only  ---------->"},
    {L::kListenOnly, "--->  Listen Only  -------->"},
    {L::kSpacer, "Spacer  ------------->"},
    {L::kRowBreak, "Row  ---------------->"},
    {L::kPageBreak, "Page  --------------->"},
    {L::kCallNotification, "Call Notification --->"},
    {L::kSplitScreen, "Split Screen  ------->"},
    {L::kRemove, "Remove <-----"},
    {L::kClear, "Clear -------->"},
    {L::kDuplicate, "Duplicate ---->"},
    {L::kLatchable, "Latchable --->"},
    {L::kIfb, "IFB ---------->"},
    {L::kIso, "ISO ---------->"},
    {L::kSpeakerDim, "Speaker Dim ->"},
    {L::kHotKey, "Hot Key ------>"},
    {L::kAlwaysOn, "Always On -->"},
};


}  // namespace

bool RunSelectorAssignmentsDialog(wxWindow* parent, CConsoleSession& session, CConsoleStore& store,
                                  CConsoleSettings& settings, int clientIndex) {
  CClientConfigurationSelectorAssignmentsDlg dialog(parent, session, store, settings, clientIndex);
  return dialog.Run() == wxID_OK;
}

// The lists' headers and widths come from the logic, so m_logic must be initialised before this
// body runs. The view methods use the control pointers set here, which is why opening the logic is
// left to Begin.
CClientConfigurationSelectorAssignmentsDlg::CClientConfigurationSelectorAssignmentsDlg(
    wxWindow* parent, CConsoleSession& session, CConsoleStore& store, CConsoleSettings& settings, int clientIndex)
    : wxDialog(parent, wxID_ANY, kSelectorAssignmentsCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_settings(settings),
      m_logic(*this, session, store, clientIndex),
      m_linkTimer(this) {
  SetWindowTitle(*this, CConsoleSettings::GetProfileName());
  auto* client = new wxStaticBoxSizer(wxVERTICAL, this, "Selected Client");
  m_clientText = new wxStaticText(client->GetStaticBox(), L::kClientText, wxEmptyString);
  client->Add(m_clientText, 0, wxEXPAND | wxALL, 4);

  auto* leftBox = new wxStaticBoxSizer(wxVERTICAL, this, "Non-Assigned Selectors");
  m_left = new CLeftListCtrl(leftBox->GetStaticBox(), m_logic.LeftList());
  for (int c = 0; c < CSelectorLeftList::kColumns; ++c)
    AppendWholeColumn(*m_left, CSelectorLeftList::Header(c), m_logic.LeftList().Width(c));
  leftBox->Add(m_left, 1, wxEXPAND | wxALL, 4);
  auto* rightBox = new wxStaticBoxSizer(wxVERTICAL, this, "Assigned Selectors");
  m_right = new wxListCtrl(rightBox->GetStaticBox(), L::kRightList, wxDefaultPosition, wxSize(440, 300), kListStyle);
  for (int c = 0; c < CSelectorRightList::kColumns; ++c)
    AppendWholeColumn(*m_right, CSelectorRightList::Header(c), m_logic.RightList().Width(c));
  rightBox->Add(m_right, 1, wxEXPAND | wxALL, 4);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  middle->Add(leftBox, 1, wxEXPAND | wxALL, 4);
  middle->Add(MakeButtons(), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  middle->Add(rightBox, 0, wxEXPAND | wxALL, 4);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(client, 0, wxEXPAND | wxALL, 4);
  top->Add(middle, 1, wxEXPAND);
  top->Add(MakeHeader(), 0, wxALIGN_RIGHT | wxALL, 4);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 6);
  SetSizerAndFit(top);

  m_left->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    if (!m_filling) m_logic.OnLeftRowActivated(static_cast<int>(e.GetIndex()));
  });
  // Focus can move to a row that is already selected, and then no selection event comes. Such a
  // row is activated here; a row not yet selected is left to the handler above.
  m_left->Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& e) {
    if (!m_filling && e.GetIndex() >= 0 && m_left->GetItemState(e.GetIndex(), wxLIST_STATE_SELECTED))
      m_logic.OnLeftRowActivated(static_cast<int>(e.GetIndex()));
  });
  m_left->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { m_logic.OnLeftHeaderClick(e.GetColumn()); });
  m_right->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    if (!m_filling) m_logic.OnRightRowSelected(static_cast<int>(e.GetIndex()));
  });
  m_right->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
    if (!m_filling) m_logic.OnRightRowDeselected(static_cast<int>(e.GetIndex()));
  });
  m_right->Bind(wxEVT_LEFT_DOWN, &CClientConfigurationSelectorAssignmentsDlg::OnRightClick, this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_logic.OnLinkTimer(); });
  // OK, Cancel and the title bar's close all go to the logic. The handlers do not call Skip, so
  // the default closing does not run and the window stays until EndDialog is called.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_logic.OnCancel(); });
  m_position = std::make_unique<CWxWindowPosition>(*this, kSelectorAssignmentsWindowName, true);
}

// Covers a window that was started with Begin alone and is destroyed without passing through Run
// or EndDialog.
CClientConfigurationSelectorAssignmentsDlg::~CClientConfigurationSelectorAssignmentsDlg() { m_linkTimer.Stop(); }

wxSizer* CClientConfigurationSelectorAssignmentsDlg::MakeButtons() {
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (const ButtonText& button : kButtons) {
    auto* control = new wxButton(this, button.id, button.text);
    // The id is captured by value because the handler runs long after the loop has ended.
    control->Bind(wxEVT_BUTTON, [this, id = button.id](wxCommandEvent&) { m_logic.OnButton(id); });
    control->Hide();  // shown by the logic, or below
    column->Add(control, 0, wxEXPAND | wxALL, 1);
    m_controls[button.id] = control;
  }
  // Eleven of the seventeen buttons are shown from the start. Spacer, Row, Page, Call
  // Notification, Split Screen and Duplicate stay hidden until ShowControl shows them.
  for (int id : {L::kSplitTalkListen, L::kTalkOnly, L::kListenOnly, L::kRemove, L::kClear, L::kLatchable, L::kIfb,
                 L::kIso, L::kSpeakerDim, L::kHotKey, L::kAlwaysOn})
    m_controls[id]->Show();
  return column;
}

// Lays out captions and inputs in two columns. The caption and its input are both entered in
// m_controls, so the logic can enable or hide each by its own id.
wxSizer* CClientConfigurationSelectorAssignmentsDlg::MakeHeader() {
  auto* grid = new wxFlexGridSizer(2, 4, 8);
  const auto add = [&](int labelId, const char* label, wxWindow* control) {
    auto* text = new wxStaticText(this, labelId, label);
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxEXPAND);
    m_controls[labelId] = text;
    m_controls[control->GetId()] = control;
  };
  m_perRow = new wxTextCtrl(this, L::kPerRow, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
  add(L::kPerRowLabel, "Selectors to Display per Row", m_perRow);
  m_latchDisable = new wxCheckBox(this, L::kDefaultLatchDisable, "Default Assignments to Non-Latchable");
  // The check box has its own caption, so the caption column gets an empty cell. Without it the
  // following captions and inputs would swap columns.
  grid->AddSpacer(0);
  grid->Add(m_latchDisable);
  m_controls[L::kDefaultLatchDisable] = m_latchDisable;
  m_activation = new wxChoice(this, L::kActivation);
  add(L::kActivationLabel, "Selector Activation Method", m_activation);
  add(L::kDetailLabel, "Selector Activation Detail", new wxTextCtrl(this, L::kDetail, wxEmptyString));
  return grid;
}

// The timer starts last, so no tick can reach the logic before it is open.
void CClientConfigurationSelectorAssignmentsDlg::Begin() {
  m_position->Restore(m_settings.GetWindowPosition(kSelectorAssignmentsWindowName));
  m_logic.Open();
  m_linkTimer.Start(L::kLinkTimerMs);
}

int CClientConfigurationSelectorAssignmentsDlg::Run() {
  Begin();
  const int result = ShowModal();
  // EndDialog stops the timer too; a second stop does no harm. The place is saved after Cancel as
  // well as after OK.
  m_linkTimer.Stop();
  (void)m_settings.SetWindowPosition(kSelectorAssignmentsWindowName, m_position->RectToSave(), true);
  return result;
}

// A click on the current row is handled here and not skipped, because the list itself would keep
// that row selected. With row 3 current, a click on row 3 deselects it, and a click on row 4 goes
// on to the list and selects as usual. A click on empty space gives wxNOT_FOUND (-1); testing that
// first keeps it from matching a current row of -1.
void CClientConfigurationSelectorAssignmentsDlg::OnRightClick(wxMouseEvent& event) {
  int flags = 0;
  const long row = m_right->HitTest(event.GetPosition(), flags);
  if (row != wxNOT_FOUND && row == m_logic.CurrentRightRow()) {
    m_logic.OnRightRowClicked(static_cast<int>(row));  // the current row's click deselects it
    return;
  }
  event.Skip();
}

// --- ISelectorAssignmentsView ---------------------------------------------------------

void CClientConfigurationSelectorAssignmentsDlg::SetClientText(std::string_view text) {
  m_clientText->SetLabel(Wx(text));
}

// Ids without a control in the map are ignored, here and in ShowControl.
void CClientConfigurationSelectorAssignmentsDlg::EnableControl(int id, bool enabled) {
  if (auto it = m_controls.find(id); it != m_controls.end()) it->second->Enable(enabled);
}

// Hidden controls take no room in the sizers, so a real change needs a new layout. Returning early
// when nothing changes spares the window that work.
void CClientConfigurationSelectorAssignmentsDlg::ShowControl(int id, bool shown) {
  auto it = m_controls.find(id);
  if (it == m_controls.end() || it->second->IsShown() == shown) return;
  it->second->Show(shown);
  Layout();
}

// Redraws the left list after its model changed. A virtual list remembers its selection by row
// number, so an old mark on row 4 would stay on row 4 even if a sort put another label there. All
// marks are therefore cleared before the new count is set, and the logic marks its row afresh
// through MoveLeftSelection.
void CClientConfigurationSelectorAssignmentsDlg::ShowLeftRows(const CSelectorLeftList& list) {
  m_filling = true;
  // GetNextItem looks below the row it is given, so -1 starts at the top and each pass goes on
  // from the row just cleared.
  for (long row = -1; (row = m_left->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    m_left->SetItemState(row, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_left->SetItemCount(static_cast<long>(list.Count()));
  for (int c = 0; c < CSelectorLeftList::kColumns; ++c) SetWholeColumnWidth(*m_left, c, list.Width(c));
  // The label kinds' and types' names are the program's own: shown whole.
  for (const int column : {kLeftKindColumn, kLeftTypeColumn}) {
    // Every row is measured, not just those in view, so the column does not prove too narrow after
    // scrolling.
    std::vector<wxString> names;
    for (int row = 0; row < list.Count(); ++row) names.push_back(Wx(list.At(row).cells[column]));
    WidenColumnToTexts(*m_left, column, names);
  }
  // The count may be the same as before while the texts differ, so the repaint is asked for
  // explicitly.
  m_left->Refresh();
  m_filling = false;
}

// Moves the mark without telling the logic, which made the move itself; without m_filling the new
// selection would come back as an activation by the user.
void CClientConfigurationSelectorAssignmentsDlg::MoveLeftSelection(int from, int to) {
  m_filling = true;
  m_left->SetItemState(from, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_left->SetItemState(to, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_left->EnsureVisible(to);
  m_filling = false;
}

// Columns only grow here: one at 90 stays when the list asks for 70, one at 50 is set to 70. A
// column the user has widened thus keeps its width.
void CClientConfigurationSelectorAssignmentsDlg::SetRightWidths(const CSelectorRightList& list) {
  for (int c = 0; c < CSelectorRightList::kColumns; ++c)
    if (m_right->GetColumnWidth(c) < list.Width(c)) SetWholeColumnWidth(*m_right, c, list.Width(c));
  WidenColumnsToCells(*m_right);
}

// InsertItem creates the row with its first cell only; the loop from column 1 fills the others.
// Rows from this position on move down by one.
void CClientConfigurationSelectorAssignmentsDlg::InsertRightRow(int position, const CSelectorRightList::Texts& texts) {
  m_filling = true;
  m_right->InsertItem(position, Wx(texts[0]));
  for (int c = 1; c < CSelectorRightList::kColumns; ++c) m_right->SetItem(position, c, Wx(texts[c]));
  WidenColumnsToCells(*m_right);  // a hot key's or a type's name shown whole
  m_filling = false;
}

// Only texts change, with no row added, removed or selected, so m_filling is not needed.
void CClientConfigurationSelectorAssignmentsDlg::UpdateRightRow(int position, const CSelectorRightList::Texts& texts) {
  for (int c = 0; c < CSelectorRightList::kColumns; ++c) m_right->SetItem(position, c, Wx(texts[c]));
  WidenColumnsToCells(*m_right);
}

// Deleting a selected row can raise a deselection event, which the logic would take for the
// user's.
void CClientConfigurationSelectorAssignmentsDlg::DeleteRightRow(int position) {
  m_filling = true;
  m_right->DeleteItem(position);
  m_filling = false;
}

void CClientConfigurationSelectorAssignmentsDlg::DeleteAllRightRows() {
  m_filling = true;
  m_right->DeleteAllItems();
  m_filling = false;
}

// Makes this the only selected row; a negative position just clears the selection. The list allows
// several selected rows, so the others must be cleared one by one: with rows 2 and 5 selected and
// position 5, row 2 is cleared and row 5 stays.
void CClientConfigurationSelectorAssignmentsDlg::SelectRightRow(int position) {
  m_filling = true;
  for (long row = -1; (row = m_right->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;)
    if (row != position) m_right->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  if (position >= 0) {
    m_right->SetItemState(position, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_right->EnsureVisible(position);
  }
  m_filling = false;
}

void CClientConfigurationSelectorAssignmentsDlg::SetPerRowText(std::string_view text) { m_perRow->SetValue(Wx(text)); }
std::string CClientConfigurationSelectorAssignmentsDlg::PerRowText() { return m_perRow->GetValue().utf8_string(); }
void CClientConfigurationSelectorAssignmentsDlg::FocusPerRow() { FocusRefusedField(m_perRow); }
void CClientConfigurationSelectorAssignmentsDlg::SetLatchDisableCheck(bool checked) { m_latchDisable->SetValue(checked); }
bool CClientConfigurationSelectorAssignmentsDlg::LatchDisableCheck() { return m_latchDisable->GetValue(); }

// Replaces the whole choice, so a second call does not add the items twice. The selection is set
// last because it is an index into the new items.
void CClientConfigurationSelectorAssignmentsDlg::SetActivationChoices(const std::vector<std::string>& items,
                                                                      int selection) {
  m_activation->Clear();
  for (const std::string& item : items) m_activation->Append(Wx(item));
  m_activation->SetSelection(selection);
}

int CClientConfigurationSelectorAssignmentsDlg::ActivationSelection() { return m_activation->GetSelection(); }

// The hot key passed in is the dialog's starting value and is overwritten only on OK; after Cancel
// the caller's value is unchanged.
bool CClientConfigurationSelectorAssignmentsDlg::RunHotKeyDialog(std::uint16_t& hotkey) {
  CHotKeySelectionDlg dialog(this, hotkey);
  if (dialog.ShowModal() != wxID_OK) return false;
  hotkey = dialog.HotKey();
  return true;
}

void CClientConfigurationSelectorAssignmentsDlg::ShowMessage(std::string_view text) {
  wxMessageBox(Wx(text), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
}

// The timer stops first, so no tick reaches the logic once the window has ended. EndModal is valid
// only in a modal run; a window opened with Begin alone is just hidden.
void CClientConfigurationSelectorAssignmentsDlg::EndDialog(bool ok) {
  m_linkTimer.Stop();
  if (IsModal()) EndModal(ok ? wxID_OK : wxID_CANCEL);
  else Hide();
}

}  // namespace orun
