/*
 * Lists the groups and opens the windows that add, edit or delete a group or change its members.
 * The logic holds the rows, the current row and the rules for the buttons; the window passes
 * events to it and then redraws from it in ShowList. Redrawing raises selection events of its own,
 * which the handlers drop while the list reports that it is showing. The sort order lives outside
 * the window, so it outlasts a closed dialog.
 */
#include "overseer/wx/CGroupConfigurationDlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "overseer/wx/CGroupConfigurationEditDlg.h"
#include "overseer/wx/CGroupConfigurationMembershipDlg.h"
#include "overseer/wx/CWxConsoleListCtrl.h"

namespace orun {
namespace {

// Kept for the console's run.
ConsoleListSort g_groupListSort;

}  // namespace

CGroupConfigurationDlg::CGroupConfigurationDlg(wxWindow* parent, CConsoleStore& store, IConsoleDialogSession& session,
                                               CConsoleSettings& settings)
    : CWxConsoleDialog(parent, "Group Configuration", session, settings, "GroupConfiguration"),
      m_store(store),
      m_session(session),
      m_settings(settings),
      m_logic(store, session, g_groupListSort) {
  using L = CGroupConfigurationLogic;
  auto* groups = new wxStaticBoxSizer(wxVERTICAL, this, "Group List");
  m_list = new CWxConsoleListCtrl(groups->GetStaticBox(), kList, wxSize(790, 300));
  m_list->SetColumns(m_logic.Columns());
  groups->Add(m_list, 1, wxEXPAND | wxALL, 4);
  auto* listButtons = new wxBoxSizer(wxHORIZONTAL);
  // Makes a button, binds it to OnButton and records it in m_buttons, where ShowList finds it to
  // enable or disable it. The owner must be the static box whose sizer takes the button.
  const auto addButton = [&](wxWindow* owner, wxSizer& sizer, int id, const char* text) {
    auto* button = new wxButton(owner, id, text);
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnButton(id); });
    sizer.Add(button, 0, wxALL, 2);
    m_buttons.emplace_back(id, button);
  };
  addButton(groups->GetStaticBox(), *listButtons, L::kAdd, "Add");
  addButton(groups->GetStaticBox(), *listButtons, L::kEdit, "Edit");
  addButton(groups->GetStaticBox(), *listButtons, L::kDelete, "Delete");
  groups->Add(listButtons, 0, wxALL, 2);
  auto* selected = new wxStaticBoxSizer(wxHORIZONTAL, this, "Selected Group");
  addButton(selected->GetStaticBox(), *selected, L::kMembership, "Group Membership ...");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(groups, 1, wxEXPAND | wxALL, 6);
  top->Add(selected, 0, wxEXPAND | wxALL, 6);
  top->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxALIGN_RIGHT | wxALL, 6);
  // Makes the Escape key act as Close, since the window has no Cancel button.
  SetEscapeId(wxID_CLOSE);
  SetSizerAndFit(top);

  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    if (m_list->IsShowing()) return;
    m_logic.SelectRow(static_cast<int>(event.GetIndex()));
    ShowList();
  });
  // Moving from one row to another can raise this event as well as a selection; the selection
  // handler then sets the new current row.
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
    if (m_list->IsShowing()) return;
    m_logic.ClearCurrent();
    ShowList();
  });
  // The row is made current first, because Edit works on the logic's current group.
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
    m_logic.SelectRow(static_cast<int>(event.GetIndex()));
    OnButton(L::kEdit);
  });
  m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
    m_logic.ClickHeader(event.GetColumn());
    ShowList();
  });
  ShowList();
}

// Brings the window in line with the logic. The buttons follow the rows because whether they are
// enabled is asked of the logic after each change.
void CGroupConfigurationDlg::ShowList() {
  m_list->ShowRows(m_logic.Rows(), m_logic.CurrentRow());
  for (auto& [id, button] : m_buttons) button->Enable(m_logic.IsButtonEnabled(id));
}

void CGroupConfigurationDlg::OnButton(int id) {
  using L = CGroupConfigurationLogic;
  // Checked again here because activating a row calls this with Edit without going through the
  // button, which may be disabled.
  if (!m_logic.IsButtonEnabled(id)) return;
  switch (id) {
    case L::kAdd:
    case L::kEdit: {
      // Add passes the marker for a new group in place of a label; Edit passes the current one.
      // The label reported to the logic is read from the dialog after it has run, and a cancelled
      // dialog reports nothing.
      CGroupConfigurationEditDlg edit(this, m_store, m_session, m_settings,
                                      id == L::kAdd ? CGroupConfigurationEditLogic::kNewGroup : m_logic.CurrentLabel());
      if (edit.Run()) m_logic.GroupSaved(edit.Label());
      break;
    }
    case L::kDelete:
      // The logic supplies the question and its caption and gets true only for Yes, so the
      // decision to delete stays with it while the message box stays here.
      m_logic.DeleteCurrent([this](std::string_view text, std::string_view caption) {
        return wxMessageBox(wxString::FromUTF8(text.data(), text.size()),
                            wxString::FromUTF8(caption.data(), caption.size()), wxYES_NO | wxICON_WARNING,
                            this) == wxYES;
      });
      break;
    case L::kMembership: {
      CGroupConfigurationMembershipDlg membership(this, m_store, m_session, m_settings, m_logic.CurrentLabel());
      (void)membership.Run();
      break;
    }
    default: break;
  }
  // Runs after cancelled dialogs too, so the list and the buttons match the logic whatever the
  // outcome.
  ShowList();
}

}  // namespace orun
