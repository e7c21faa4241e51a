#pragma once
// Opens Deskset's configuration dialog for the login dialog: the touch
// template on a panel model, the standard one on a desktop; address and port
// locked when the command line fixed the server.
//
// Threads: the user-interface thread only.
#include "deskset/IConfigurationDialogRunner.h"

namespace orun {

class CProfileSettings;
class IAudioDevices;

class CWxConfigurationDialogRunner final : public IConfigurationDialogRunner {
 public:
  CWxConfigurationDialogRunner(CProfileSettings& profile, IAudioDevices& devices, bool fixedServer);

  bool RunConfigurationDialog() override;

 private:
  CProfileSettings& m_profile;
  IAudioDevices& m_devices;
  bool m_fixedServer;
};

}  // namespace orun
