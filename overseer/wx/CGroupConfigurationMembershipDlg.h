#pragma once
// The group membership dialog: the window of
// CGroupConfigurationMembershipLogic. The lists fill when the server's
// answer arrives; OK works only then.
//
// Threads: the user-interface thread.
#include <map>

#include "overseer/CGroupConfigurationMembershipLogic.h"
#include "overseer/wx/CWxConsoleDialog.h"

class wxButton;
class wxStaticText;

namespace orun {

class CWxConsoleListCtrl;

class CGroupConfigurationMembershipDlg final : public CWxConsoleDialog {
 public:
  static constexpr int kNonMembers = 1039, kMembers = 1040, kTitle = 1067;

  CGroupConfigurationMembershipDlg(wxWindow* parent, CConsoleStore& store, IConsoleDialogSession& session,
                                   CConsoleSettings& settings, int label);

 private:
  void ShowLists();
  void OnButton(int id);

  CGroupConfigurationMembershipLogic m_logic;
  CWxConsoleListCtrl* m_nonMembers = nullptr;
  CWxConsoleListCtrl* m_members = nullptr;
  wxStaticText* m_state = nullptr;
  std::map<int, wxButton*> m_buttons;
};

}  // namespace orun
