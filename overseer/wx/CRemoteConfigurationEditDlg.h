#pragma once
// The remote label edit dialog: the window of CRemoteConfigurationEditLogic.
//
// Threads: the user-interface thread.
#include "overseer/CRemoteConfigurationEditLogic.h"
#include "overseer/wx/CWxConsoleDialog.h"

class wxCheckBox;
class wxTextCtrl;

namespace orun {

class CRemoteConfigurationEditDlg final : public CWxConsoleDialog {
 public:
  CRemoteConfigurationEditDlg(wxWindow* parent, CConsoleStore& store, IConsoleDialogSession& session,
                              CConsoleSettings& settings, int label);

 private:
  void OnOk();

  CRemoteConfigurationEditLogic m_logic;
  wxTextCtrl *m_description = nullptr, *m_selectorName = nullptr;
  wxCheckBox *m_showWhenOffline = nullptr, *m_latch = nullptr;
};

}  // namespace orun
