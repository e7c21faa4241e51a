/*
 * Keeps at most one statistics dialog through a single owning pointer, so a dialog that Shown
 * finds hidden is deleted and the next Toggle opens a new one.
 */
#include "client/CStatisticsDialogHolder.h"

namespace orun {

void CStatisticsDialogHolder::Toggle(IStatisticsDialogs* dialogs, const std::string& clientName) {
  if (m_dialog) {
    Close();
    return;
  }
  if (dialogs == nullptr) return;
  m_dialog = dialogs->MakeStatisticsDialog();
  if (!m_dialog) return;
  m_dialog->SetClientName(clientName);
  m_dialog->Show();
}

IStatisticsDialog* CStatisticsDialogHolder::Shown() {
  if (m_dialog && !m_dialog->IsShown()) m_dialog.reset();
  return m_dialog.get();
}

}  // namespace orun
