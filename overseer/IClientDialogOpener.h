#pragma once
// The settings windows the client list opens for one client: options,
// audio settings and selector assignments. Each runs modally; true when it
// ended with OK.
//
// Threads: the user-interface thread only.
#include "common/records/CClientOptionsTable.h"

namespace orun {

class IClientDialogOpener {
 public:
  virtual ~IClientDialogOpener() = default;
  // layout: the one that fits the client the list had selected.
  virtual bool OpenClientOptions(int client, OptionsLayout layout) = 0;
  virtual bool OpenAudioSettings(int client) = 0;
  virtual bool OpenSelectorAssignments(int client, int labelId) = 0;
};

}  // namespace orun
