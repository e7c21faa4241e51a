#pragma once
// A Portlink device's statistics and configuration windows as its session
// makes them: the main window makes one of these for every device. The
// session owns each window through a handle that destroys it; a window the
// toolkit destroyed already with its parent is left alone.
//
// User-interface thread only.
#include <memory>

#include "client/IPanelDialogs.h"
#include "portlink/CDeviceConfigurationLogic.h"
#include "portlink/IDeviceConfigurationDialogs.h"

class wxWindow;

namespace orun {

class CWxDeviceWindows final : public IStatisticsDialogs, public IDeviceConfigurationDialogs {
 public:
  // parent: the device list window; the sources outlive the windows.
  CWxDeviceWindows(wxWindow* parent, DeviceConfigurationSources sources) : m_parent(parent), m_sources(std::move(sources)) {}

  // "Orun Portlink Statistics" with the profile, "Device Name:".
  std::unique_ptr<IStatisticsDialog> MakeStatisticsDialog() override;
  std::unique_ptr<IDeviceConfigurationDialog> MakeConfigurationDialog(int device) override;

 private:
  wxWindow* m_parent;
  DeviceConfigurationSources m_sources;
};

}  // namespace orun
