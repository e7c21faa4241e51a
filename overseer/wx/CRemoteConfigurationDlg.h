#pragma once
// The remote label list dialog: the window of CRemoteConfigurationLogic,
// opening CRemoteConfigurationEditDlg.
//
// Threads: the user-interface thread.
#include "overseer/CRemoteConfigurationLogic.h"
#include "overseer/wx/CWxConsoleDialog.h"

class wxButton;

namespace orun {

class CWxConsoleListCtrl;

class CRemoteConfigurationDlg final : public CWxConsoleDialog {
 public:
  static constexpr int kList = 1090;

  CRemoteConfigurationDlg(wxWindow* parent, CConsoleStore& store, IConsoleDialogSession& session,
                          CConsoleSettings& settings);

 private:
  void ShowList();
  void Edit();

  CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  CConsoleSettings& m_settings;
  CRemoteConfigurationLogic m_logic;
  CWxConsoleListCtrl* m_list = nullptr;
  wxButton* m_edit = nullptr;
};

}  // namespace orun
