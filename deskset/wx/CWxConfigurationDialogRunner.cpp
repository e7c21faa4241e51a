/*
 * Builds the configuration dialog afresh for each run, applies the locks, attaches a keyboard
 * where there is room for one, and reports whether it ended with OK.
 */
#include "deskset/wx/CWxConfigurationDialogRunner.h"

#include "deskset/ConfigurationControls.h"
#include "deskset/PanelModel.h"
#include "deskset/wx/CConfigurationDlg.h"
#include "deskset/wx/CWxConfigurationKeyboard.h"

#include <optional>

namespace orun {

CWxConfigurationDialogRunner::CWxConfigurationDialogRunner(CProfileSettings& profile, IAudioDevices& devices,
                                                           bool fixedServer, bool editable)
    : m_profile(profile), m_devices(devices), m_fixedServer(fixedServer), m_editable(editable) {}

bool CWxConfigurationDialogRunner::RunConfigurationDialog() {
  const int templateId = IsPanelModel() ? kConfigurationTemplateTouch : kConfigurationTemplateDesktop;
  // The keyboard outlives the dialog, whose last focus changes still reach it.
  std::optional<CWxConfigurationKeyboard> keyboard;
  CConfigurationDlg dialog(templateId, nullptr, m_profile, m_devices);
  dialog.SetFixedServer(m_fixedServer);
  dialog.SetSettingsEditable(m_editable);
  // The keyboard's constructor uses this area without a null check, so the test must come first.
  // Without an area the optional stays empty and the dialog runs with no keyboard.
  if (dialog.KeyboardArea()) {
    keyboard.emplace(dialog);
    dialog.SetKeyboard(&*keyboard);
  }
  return dialog.ShowModal() == wxID_OK;
}

}  // namespace orun
