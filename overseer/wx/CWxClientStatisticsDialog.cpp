/*
 * Shows the statistics rows that the logic supplies and reports clicks, key moves and buttons back
 * to it. The logic speaks of clients and the list of rows; m_clients, refilled by each ShowRows,
 * translates between them. While the window changes the list itself, m_showing is set so that the
 * resulting selection events are not taken for the user's. The window is modeless and deletes
 * itself on closing, and its destructor saves the placement and tells the opener.
 */
#include "overseer/wx/CWxClientStatisticsDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "client/wx/WxListColumns.h"
#include "client/ClientTexts.h"
#include "client/WindowPlacement.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/wx/WxConsoleWindows.h"
#include "overseer/wx/WxTabbedMessage.h"

namespace orun {
namespace {

constexpr const char* kPositionName = "ClientStatistics";
constexpr int kList = 1048, kLegend = 1042, kShowUnused = 1052, kShowDesksets = 1279, kShowPortlinks = 1280,
              kShowSip = 1281, kReset = 1043, kBatteryColumn = 17, kClientColumn = 1;

// Every state not named here, whatever it is, is drawn in black.
wxColour StateColour(StatisticsRowState state) {
  switch (state) {
    case StatisticsRowState::OnLine: return wxColour(0, 100, 0);
    case StatisticsRowState::PacketLoss: return wxColour(255, 128, 0);
    case StatisticsRowState::OffLineAfterDisconnect: return wxColour(220, 0, 0);
    default: return *wxBLACK;
  }
}

}  // namespace

CWxClientStatisticsDialog::CWxClientStatisticsDialog(wxWindow* parent, IConsoleViewLink& link,
                                                     const CConsoleStore& store, CConsoleSettings& settings,
                                                     bool debugMode, std::function<void()> closed)
    : wxDialog(parent, wxID_ANY,
               Wx(WindowTitle(kProductShortName, "Client Statistics", CConsoleSettings::GetProfileName())),
               wxDefaultPosition, wxSize(1000, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_settings(settings), m_closed(std::move(closed)),
      m_columns(debugMode ? kStatisticsDebugColumns : kStatisticsColumns),
      m_position(*this, kPositionName, true), m_logic(link, *this, store, debugMode),
      m_timers(this) {
  m_list = new wxListCtrl(this, kList, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  LetListScroll(*m_list);
  for (int column = 0; column < m_columns; ++column) {
    const StatisticsColumn& c = StatisticsColumnAt(column);
    // In debug mode column 16 is 80 wide in place of its table width; all other columns follow the
    // table.
    AppendWholeColumn(*m_list, c.header, column == 16 && debugMode ? 80 : c.width);
  }
  // The toolkit's selection is the logic's: a click on the selected row
  // clears it. The click gives the list the keyboard, whose arrow keys move
  // on from the clicked row.
  m_list->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // The event is not skipped, so the toolkit neither selects the row nor moves the focus by
    // itself. That is why the focus is set by hand and the selection comes back through
    // SelectClient.
    m_list->SetFocus();
    int flags = 0;
    const long row = m_list->HitTest(event.GetPosition(), flags);
    if (row >= 0 && static_cast<std::size_t>(row) < m_clients.size()) m_logic.OnRowClicked(m_clients[row]);
  });
  // A selection moved by the keyboard is the logic's too; the list's own
  // changes while rows are shown are not the user's.
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    if (!m_showing) m_logic.OnRowSelected(ClientAt(event.GetIndex()));
  });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) {
    if (!m_showing) m_logic.OnRowDeselected(ClientAt(event.GetIndex()));
  });
  m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { m_logic.OnHeaderClicked(event.GetColumn()); });
  // The order matters: ReadShowBoxes passes the boxes on by position.
  const std::pair<int, const char*> boxes[] = {{kShowUnused, "Show Unused Clients"},
                                               {kShowDesksets, "Show Desksets"},
                                               {kShowPortlinks, "Show Portlinks"},
                                               {kShowSip, "Show SIP Devices"}};
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < 4; ++i) {
    m_boxes[i] = new wxCheckBox(this, boxes[i].first, boxes[i].second);
    // Unused clients start hidden and the three kinds shown. SetValue sends no event, so the logic
    // hears of the boxes only at the user's first click.
    m_boxes[i]->SetValue(i != 0);
    m_boxes[i]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadShowBoxes(); });
    row->Add(m_boxes[i], 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  }
  row->AddStretchSpacer();
  auto* legend = new wxButton(this, kLegend, "Column Legend...");
  legend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnLegend(); });
  auto* reset = new wxButton(this, kReset, "Reset Statistics");
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic.OnReset(); });
  // With the id wxID_CANCEL the Escape key works as this button too.
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  for (wxButton* button : {legend, reset, close}) row->Add(button, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_list, 1, wxEXPAND | wxALL, 4);
  top->Add(row, 0, wxEXPAND);
  SetSizer(top);
  Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { m_logic.OnTimer(event.GetId()); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    // No tick may reach the logic between here and the window's deletion.
    m_timers.Stop();
    // A dialog's default close only hides it. Destroy defers the deletion, so the handlers still
    // running can finish first.
    Destroy();
  });
  RestoreConsoleWindow(m_position, m_settings, kPositionName);
  m_timers.Start();
}

// Saves while the window and its position still exist. The callback comes last and may be empty;
// it must not use the dialog, which is already being destroyed.
CWxClientStatisticsDialog::~CWxClientStatisticsDialog() {
  SaveConsoleWindow(m_position, m_settings, kPositionName);
  m_timers.Stop();
  if (m_closed) m_closed();
}

void CWxClientStatisticsDialog::ReadShowBoxes() {
  m_logic.SetShow({m_boxes[0]->GetValue(), m_boxes[1]->GetValue(), m_boxes[2]->GetValue(), m_boxes[3]->GetValue()});
}

// Gives -1 for a row outside the current list, including the -1 of an event that names no row.
int CWxClientStatisticsDialog::ClientAt(long row) const {
  return row >= 0 && static_cast<std::size_t>(row) < m_clients.size() ? m_clients[static_cast<std::size_t>(row)] : -1;
}

void CWxClientStatisticsDialog::ShowRows(const std::vector<StatisticsRow>& rows) {
  // Marks the whole refill as the window's own work; the guard resets the mark on every way out.
  const wxRecursionGuard showing(m_showing);
  std::vector<std::vector<std::string>> texts;
  texts.reserve(rows.size());
  m_clients.clear();
  bool battery = false;
  for (const StatisticsRow& r : rows) {
    // Copies only the columns on display, so a row must bring at least m_columns texts, and at
    // least 18 for the battery check below. Texts and m_clients grow together, which keeps row i
    // and m_clients[i] the same client.
    texts.emplace_back(r.texts.begin(), r.texts.begin() + m_columns);
    m_clients.push_back(r.client);
    // One row with a real value is enough; "-" and "n/a" do not count as one.
    battery = battery || (r.texts[kBatteryColumn] != "-" && r.texts[kBatteryColumn] != "n/a");
  }
  ShowListRows(*m_list, texts);
  for (std::size_t i = 0; i < rows.size(); ++i)
    m_list->SetItemTextColour(static_cast<long>(i), StateColour(rows[i].state));
  // Opens the battery column at its first real value. Only a width of 0 is replaced, so a width
  // the user has dragged stays, and nothing here closes the column again.
  if (battery && m_list->GetColumnWidth(kBatteryColumn) == 0) SetWholeColumnWidth(*m_list, kBatteryColumn, 60);
  // Fits the column to its longest text; with no rows there is nothing to measure, so the old
  // width is kept.
  if (!rows.empty()) m_list->SetColumnWidth(kClientColumn, wxLIST_AUTOSIZE);
}

// With m_clients {4, 7, 9}, client 7 selects row 1 and clears rows 0 and 2 if they were selected.
// A client not in the list leaves no row selected.
void CWxClientStatisticsDialog::SelectClient(int client) {
  const wxRecursionGuard showing(m_showing);
  for (std::size_t i = 0; i < m_clients.size(); ++i) {
    const bool selected = m_clients[i] == client;
    const auto row = static_cast<long>(i);
    // The selected row is the current one too: the arrow keys start there.
    constexpr long kChosen = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    if (selected) m_list->SetItemState(row, kChosen, kChosen);
    else if ((m_list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != 0)
      m_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  }
}

// Any answer but Yes, closing the box included, counts as a refusal.
bool CWxClientStatisticsDialog::Confirm(std::string_view text, std::string_view caption) {
  return wxMessageBox(Wx(text), Wx(caption), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

void CWxClientStatisticsDialog::ShowInformation(std::string_view text, std::string_view caption) {
  ShowTabbedInformation(this, text, caption);
}

// Goes through the close handler, so the timers stop here while the deletion waits until the
// logic's call has returned.
void CWxClientStatisticsDialog::CloseView() { Close(); }

}  // namespace orun
