#pragma once
// Stands in for the configuration dialog until it is built: it changes
// nothing and reports a cancel, so the login dialog carries on with the
// settings it has (the command line's, or those stored before).
#include "deskset/IConfigurationDialogRunner.h"

namespace orun {

class CConfigurationDialogStandIn final : public IConfigurationDialogRunner {
 public:
  bool RunConfigurationDialog() override;
  int Runs() const { return m_runs; }

 private:
  int m_runs = 0;
};

}  // namespace orun
