#pragma once
// Opens Deskset's configuration dialog: the touch template on a panel model,
// the standard one on a desktop; address and port locked when the command
// line fixed the server. The login dialog's runner is editable; the panel
// window's is not (network and look settings locked, no keyboard).
//
// Threads: the user-interface thread only.
#include "deskset/IConfigurationDialogRunner.h"

namespace orun {

class CProfileSettings;
class IAudioDevices;

class CWxConfigurationDialogRunner final : public IConfigurationDialogRunner {
 public:
  CWxConfigurationDialogRunner(CProfileSettings& profile, IAudioDevices& devices, bool fixedServer,
                               bool editable = true);

  bool RunConfigurationDialog() override;

 private:
  CProfileSettings& m_profile;
  IAudioDevices& m_devices;
  bool m_fixedServer;
  bool m_editable;
};

}  // namespace orun
