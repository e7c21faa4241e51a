/*
 * Makes a device's statistics and configuration windows as children of the device list window and
 * returns each inside a handle that its caller owns. The configuration handle tests m_dialog
 * before each use, since the parent's destruction may have taken the window first.
 */
#include "portlink/wx/CWxDeviceWindows.h"

#include "client/CStatisticsLogic.h"
#include "client/wx/CWxStatisticsHandle.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/wx/CConfigurationDlg.h"

namespace orun {
namespace {

class CConfigurationHandle final : public IDeviceConfigurationDialog, private CWxWindowHandle<CConfigurationDlg> {
 public:
  explicit CConfigurationHandle(CConfigurationDlg* dialog) : CWxWindowHandle(dialog) {}
  // The level is written before the device's audio restarts, not at the
  // toolkit's later deletion.
  ~CConfigurationHandle() override {
    // Finish has to run here, while the window still exists; a window that is already gone is
    // skipped.
    if (m_dialog) m_dialog->Finish();
  }
  void Show() override {
    if (m_dialog) m_dialog->Show();
  }
  bool IsShown() const override { return m_dialog && m_dialog->IsShown(); }
};

}  // namespace

std::unique_ptr<IStatisticsDialog> CWxDeviceWindows::MakeStatisticsDialog() {
  StatisticsDlgLook look{.caption = "Portlink Statistics", .profileName = GetProfileName(), .nameLabel = "Device Name:"};
  return std::make_unique<CWxStatisticsHandle>(new CStatisticsDlg(kStatisticsTemplateDesktop, m_parent, std::move(look)));
}

std::unique_ptr<IDeviceConfigurationDialog> CWxDeviceWindows::MakeConfigurationDialog(int device) {
  // Each dialog is given the same m_sources, together with the device number it is to configure.
  return std::make_unique<CConfigurationHandle>(new CConfigurationDlg(m_parent, device, m_sources));
}

}  // namespace orun
