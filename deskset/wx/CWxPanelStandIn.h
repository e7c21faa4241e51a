#pragma once
// Stands in for the main panel window until it is built: a small window
// that says the operator is logged in, with a Logout button. Logging out
// returns to the login dialog; closing the window logs out too and ends
// the program, as closing the panel does.
//
// Threads: the user-interface thread only.
#include <wx/dialog.h>

#include <functional>

#include "deskset/DesksetLoop.h"

namespace orun {

class CWxPanelStandIn final : public wxDialog {
 public:
  explicit CWxPanelStandIn(std::function<void()> logout);
  PanelResult Run();

 private:
  void End(PanelResult result);

  std::function<void()> m_logout;
  PanelResult m_result = PanelResult::Closed;
  bool m_ended = false;
};

}  // namespace orun
