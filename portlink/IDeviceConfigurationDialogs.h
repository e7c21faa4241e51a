#pragma once
// A device's modeless configuration window as its session opens and closes
// it, without its toolkit (the device dialogs fill it).
//
// Threads: the user-interface thread.
#include <memory>

namespace orun {

class IDeviceConfigurationDialog {
 public:
  virtual ~IDeviceConfigurationDialog() = default;
  virtual void Show() = 0;
  // False once the user closed it; the device list then ends it.
  virtual bool IsShown() const = 0;
};

class IDeviceConfigurationDialogs {
 public:
  virtual ~IDeviceConfigurationDialogs() = default;
  // For the device's slot; null when it could not be made.
  virtual std::unique_ptr<IDeviceConfigurationDialog> MakeConfigurationDialog(int device) = 0;
};

}  // namespace orun
