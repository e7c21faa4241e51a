#pragma once
// The group list dialog: the window of CGroupConfigurationLogic, opening
// CGroupConfigurationEditDlg and CGroupConfigurationMembershipDlg.
//
// Threads: the user-interface thread.
#include "overseer/CGroupConfigurationLogic.h"
#include "overseer/wx/CWxConsoleDialog.h"

class wxButton;

namespace orun {

class CWxConsoleListCtrl;

class CGroupConfigurationDlg final : public CWxConsoleDialog {
 public:
  static constexpr int kList = 1072;

  CGroupConfigurationDlg(wxWindow* parent, CConsoleStore& store, IConsoleDialogSession& session,
                         CConsoleSettings& settings);

 private:
  void ShowList();
  void OnButton(int id);

  CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  CConsoleSettings& m_settings;
  CGroupConfigurationLogic m_logic;
  CWxConsoleListCtrl* m_list = nullptr;
  std::vector<std::pair<int, wxButton*>> m_buttons;
};

}  // namespace orun
