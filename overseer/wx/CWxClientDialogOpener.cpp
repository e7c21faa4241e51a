/*
 * Runs one of a client's settings windows modally on the stack, so it is gone before the call
 * returns, and tells the caller whether it ended with OK or, for selector assignments, what its
 * run function reports.
 */
#include "overseer/wx/CWxClientDialogOpener.h"

#include "overseer/CConsoleSession.h"
#include "overseer/wx/CClientConfigurationAudioSettingsDlg.h"
#include "overseer/wx/CClientConfigurationOptionsDlg.h"
#include "overseer/wx/CClientConfigurationSelectorAssignmentsDlg.h"

namespace orun {

// The layout argument is ignored; the dialog gets only the client index.
bool CWxClientDialogOpener::OpenClientOptions(int client, OptionsLayout) {
  CClientConfigurationOptionsDlg dialog(m_parent, m_store, m_session, client);
  return dialog.ShowModal() == wxID_OK;
}

bool CWxClientDialogOpener::OpenAudioSettings(int client) {
  CClientConfigurationAudioSettingsDlg dialog(m_parent, m_store, m_session, client, m_debugMode);
  return dialog.ShowModal() == wxID_OK;
}

bool CWxClientDialogOpener::OpenSelectorAssignments(int client, int) {
  return RunSelectorAssignmentsDialog(m_parent, m_session, m_store, m_settings, client);
}

}  // namespace orun
