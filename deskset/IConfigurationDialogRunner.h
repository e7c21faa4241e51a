#pragma once
// Runs the configuration dialog modally for the login dialog's "Configure..."
// button and for its check that a server is configured.
//
// Threads: the user-interface thread only.
namespace orun {

class IConfigurationDialogRunner {
 public:
  virtual ~IConfigurationDialogRunner() = default;
  // True when the operator ended the dialog with OK (settings stored).
  virtual bool RunConfigurationDialog() = 0;
};

}  // namespace orun
