#pragma once
// Runs the options dialog modally for one client: its check boxes write the
// client's display options into the tables as they are clicked.
//
// Threads: the user-interface thread only.
#include <cstdint>

namespace orun {

class IOptionsDialogRunner {
 public:
  virtual ~IOptionsDialogRunner() = default;
  virtual void RunOptionsDialog(std::int16_t client) = 0;
};

}  // namespace orun
