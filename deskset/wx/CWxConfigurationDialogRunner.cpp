#include "deskset/wx/CWxConfigurationDialogRunner.h"

#include "deskset/ConfigurationControls.h"
#include "deskset/PanelModel.h"
#include "deskset/wx/CConfigurationDlg.h"

namespace orun {

CWxConfigurationDialogRunner::CWxConfigurationDialogRunner(CProfileSettings& profile, IAudioDevices& devices,
                                                           bool fixedServer)
    : m_profile(profile), m_devices(devices), m_fixedServer(fixedServer) {}

bool CWxConfigurationDialogRunner::RunConfigurationDialog() {
  const int templateId = IsPanelModel() ? kConfigurationTemplateTouch : kConfigurationTemplateDesktop;
  CConfigurationDlg dialog(templateId, nullptr, m_profile, m_devices);
  dialog.SetFixedServer(m_fixedServer);
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace orun
