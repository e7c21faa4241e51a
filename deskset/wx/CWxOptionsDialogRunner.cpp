/*
 * Builds a fresh options dialog for each request and blocks until it closes; the client index goes
 * in before showing.
 */
#include "deskset/wx/CWxOptionsDialogRunner.h"

#include "deskset/PanelModel.h"
#include "deskset/wx/COptionsDlg.h"

namespace orun {

void CWxOptionsDialogRunner::RunOptionsDialog(std::int16_t client) {
  COptionsDlg dialog(IsPanelModel() ? kOptionsTemplatePanel : kOptionsTemplateDesktop, m_parent, m_tables);
  dialog.SetClientIndex(client);
  (void)dialog.ShowModal();
}

}  // namespace orun
