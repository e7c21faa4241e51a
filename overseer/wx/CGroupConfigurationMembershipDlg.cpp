/*
 * Shows two member lists with a column of action buttons between them, and keeps all of them in
 * step with m_logic, which holds the rows, the selections and the state of the fetch. A click or
 * list event first changes m_logic; then ShowLists draws everything again from it. The callback
 * given to Start ends in the same redraw. No handler changes one list by hand, so the window shows
 * what m_logic holds after each step.
 */
#include "overseer/wx/CGroupConfigurationMembershipDlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "overseer/wx/CWxConsoleListCtrl.h"

namespace orun {
namespace {

// Kept for the console's run.
ConsoleListSort g_nonMemberSort;

// Text for the line under the lists. A fetch state other than the two named gives an empty string,
// which blanks the line.
const char* FetchText(CGroupConfigurationMembershipLogic::Fetch fetch) {
  using F = CGroupConfigurationMembershipLogic::Fetch;
  return fetch == F::Waiting   ? "Waiting for the server's member list..."
         : fetch == F::NoReply ? "No reply from the server: the members cannot be changed."
                               : "";
}

}  // namespace

CGroupConfigurationMembershipDlg::CGroupConfigurationMembershipDlg(wxWindow* parent, CConsoleStore& store,
                                                                   IConsoleDialogSession& session,
                                                                   CConsoleSettings& settings, int label)
    : CWxConsoleDialog(parent, "Group Configuration Membership", session, settings, "GroupMembership"),
      m_logic(store, session, label, g_nonMemberSort) {
  using M = CGroupConfigurationMembershipLogic;
  auto* selected = new wxStaticBoxSizer(wxVERTICAL, this, "Selected Group");
  selected->Add(new wxStaticText(selected->GetStaticBox(), kTitle, wxString::FromUTF8(m_logic.Title())), 0,
                wxEXPAND | wxALL, 4);
  auto* nonMembers = new wxStaticBoxSizer(wxVERTICAL, this, "Non-Group Members");
  m_nonMembers = new CWxConsoleListCtrl(nonMembers->GetStaticBox(), kNonMembers, wxSize(440, 320));
  m_nonMembers->SetColumns(m_logic.NonMemberColumns());
  nonMembers->Add(m_nonMembers, 1, wxEXPAND | wxALL, 4);
  auto* members = new wxStaticBoxSizer(wxVERTICAL, this, "Group Members");
  m_members = new CWxConsoleListCtrl(members->GetStaticBox(), kMembers, wxSize(220, 320));
  m_members->SetColumns(m_logic.MemberColumns());
  members->Add(m_members, 1, wxEXPAND | wxALL, 4);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  // The lambda takes id by value because the loop variable is gone by the time a button is
  // clicked. A button that is not shown is still created and stored in m_buttons, so ShowLists can
  // treat them alike.
  for (int id : {M::kTalkAndListen, M::kTalkOnly, M::kListenOnly, M::kRemove, M::kClear}) {
    auto* button = new wxButton(this, id, wxString::FromUTF8(m_logic.ButtonText(id)));
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnButton(id); });
    button->Show(m_logic.IsButtonShown(id));
    buttons->Add(button, 0, wxEXPAND | wxALL, 3);
    m_buttons[id] = button;
  }
  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  lists->Add(nonMembers, 3, wxEXPAND | wxALL, 4);
  lists->Add(buttons, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  lists->Add(members, 2, wxEXPAND | wxALL, 4);
  m_state = new wxStaticText(this, wxID_ANY, wxEmptyString);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(selected, 0, wxEXPAND | wxALL, 6);
  top->Add(lists, 1, wxEXPAND);
  top->Add(m_state, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* end = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  // The OK button exists only once CreateStdDialogButtonSizer has made it, so the lookup must
  // follow that call. Storing it in m_buttons lets ShowLists enable it by the same rule as the
  // others.
  m_buttons[M::kOk] = static_cast<wxButton*>(FindWindow(wxID_OK));
  top->Add(end, 0, wxALIGN_RIGHT | wxALL, 6);
  SetSizerAndFit(top);

  // This handler does not call Skip, so the dialog's own OK handling does not run and the window
  // stays open when Ok() returns false.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_logic.Ok()) EndModal(wxID_OK);
  }, wxID_OK);
  m_nonMembers->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    // A selection event raised while ShowLists is filling the list would otherwise change m_logic
    // and start ShowLists again from inside itself.
    if (m_nonMembers->IsShowing()) return;
    m_logic.SelectNonMember(static_cast<int>(event.GetIndex()));
    ShowLists();
  });
  m_members->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    if (m_members->IsShowing()) return;
    m_logic.SelectMember(static_cast<int>(event.GetIndex()));
    ShowLists();
  });
  m_nonMembers->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
    if (m_nonMembers->IsShowing()) return;
    // Row -1 stands for no selection.
    m_logic.SelectNonMember(-1);
    ShowLists();
  });
  m_members->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) {
    if (m_members->IsShowing()) return;
    m_logic.SelectMember(-1);
    ShowLists();
  });
  m_nonMembers->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
    m_logic.ClickNonMemberHeader(event.GetColumn());
    ShowLists();
  });
  // Started last, because the callback uses the lists, the buttons and m_state. The direct
  // ShowLists call after it draws the first state without waiting for the callback.
  m_logic.Start([this] { ShowLists(); });
  ShowLists();
}

void CGroupConfigurationMembershipDlg::ShowLists() {
  m_nonMembers->ShowRows(m_logic.NonMembers(), m_logic.SelectedNonMember());
  m_members->ShowRows(m_logic.Members(), m_logic.SelectedMember());
  for (auto& [id, button] : m_buttons)
    if (button) button->Enable(m_logic.IsButtonEnabled(id));
  m_state->SetLabel(FetchText(m_logic.GetFetch()));
}

// The three talk and listen ids all end in Insert, which returns a refusal text, or an empty
// string when it accepts. The lists are drawn again in each case, after a refusal as well.
void CGroupConfigurationMembershipDlg::OnButton(int id) {
  using M = CGroupConfigurationMembershipLogic;
  if (id == M::kRemove) {
    m_logic.Remove();
  } else if (id == M::kClear) {
    m_logic.Clear();
  } else if (const std::string refused = m_logic.Insert(id); !refused.empty()) {
    wxMessageBox(wxString::FromUTF8(refused), "Error", wxOK | wxICON_ERROR, this);
  }
  ShowLists();
}

}  // namespace orun
