#pragma once
// Where a panel session's notifications go: the main window's side, without
// its toolkit. Deskset's main window adapts it to a posted window event
// (wxQueueEvent/CallAfter); tests and the headless station record or print.
//
// Threads: the connection thread calls PostCommand (through the session);
// an implementation only queues the command for its own thread, never waits
// for it.
#include <cstdint>

#include "client/ISessionNotifications.h"

namespace orun {

// PostCommand: id 33000-33019 (PanelNotification), value as packed by the
// login part (the command's lParam).
class IPanelWindow : public ISessionNotifications {
 public:
  // The label list was loaded again: the window's thread calls the
  // session's ReloadSelectorAssignmentLabels.
  virtual void PostLabelListReload() = 0;
};

}  // namespace orun
