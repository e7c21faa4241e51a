/*
 * Lists the remote labels and opens the edit dialog for the current one. The list's events change
 * the current row or the sort in m_logic, and ShowList then draws the rows and the Edit button's
 * state from it. The Edit button and a double click on a row both lead to Edit().
 */
#include "overseer/wx/CRemoteConfigurationDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "overseer/wx/CRemoteConfigurationEditDlg.h"
#include "overseer/wx/CWxConsoleListCtrl.h"

namespace orun {
namespace {

// Kept for the console's run.
ConsoleListSort g_remoteListSort;

}  // namespace

CRemoteConfigurationDlg::CRemoteConfigurationDlg(wxWindow* parent, CConsoleStore& store,
                                                 IConsoleDialogSession& session, CConsoleSettings& settings)
    : CWxConsoleDialog(parent, "Remote Configuration", session, settings, "RemoteConfiguration"),
      m_store(store),
      m_session(session),
      m_settings(settings),
      m_logic(store, session, g_remoteListSort) {
  auto* labels = new wxStaticBoxSizer(wxVERTICAL, this, "Remote Label List");
  m_list = new CWxConsoleListCtrl(labels->GetStaticBox(), kList, wxSize(940, 320));
  m_list->SetColumns(m_logic.Columns());
  labels->Add(m_list, 1, wxEXPAND | wxALL, 4);
  m_edit = new wxButton(labels->GetStaticBox(), CRemoteConfigurationLogic::kEdit, "Edit");
  m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit(); });
  labels->Add(m_edit, 0, wxALL, 4);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(labels, 1, wxEXPAND | wxALL, 6);
  top->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxALIGN_RIGHT | wxALL, 6);
  // The dialog has no Cancel button, so Escape is tied to Close.
  SetEscapeId(wxID_CLOSE);
  SetSizerAndFit(top);

  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    // Drops selection events raised while ShowList fills the list; they would otherwise call
    // ShowList from inside itself.
    if (m_list->IsShowing()) return;
    m_logic.SelectRow(static_cast<int>(event.GetIndex()));
    ShowList();
  });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
    if (m_list->IsShowing()) return;
    m_logic.ClearCurrent();
    ShowList();
  });
  // The row is made current before Edit(), which takes its label from m_logic and not from the
  // event.
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
    m_logic.SelectRow(static_cast<int>(event.GetIndex()));
    Edit();
  });
  m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
    m_logic.ClickHeader(event.GetColumn());
    ShowList();
  });
  ShowList();
}

void CRemoteConfigurationDlg::ShowList() {
  m_list->ShowRows(m_logic.Rows(), m_logic.CurrentRow());
  m_edit->Enable(m_logic.IsEditEnabled());
}

// The test is needed although the button is disabled in that case, because activating a row comes
// here without the button. Only a saved edit is reported to m_logic and sets the columns anew; the
// list is drawn again after a cancelled one too.
void CRemoteConfigurationDlg::Edit() {
  if (!m_logic.IsEditEnabled()) return;
  CRemoteConfigurationEditDlg edit(this, m_store, m_session, m_settings, m_logic.CurrentLabel());
  if (edit.Run()) {
    m_logic.LabelSaved(m_logic.CurrentLabel());
    m_list->SetColumns(m_logic.Columns());  // "Latchable" may have widened
  }
  ShowList();
}

}  // namespace orun
