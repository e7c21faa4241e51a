#pragma once
// A session's one modeless statistics dialog: opened and closed by the same
// button, fed on a timer while shown, and deleted once the operator hides it.
//
// Threads: the user-interface thread.
#include <memory>
#include <string>

#include "client/IPanelDialogs.h"

namespace orun {

class CStatisticsDialogHolder {
 public:
  // Closes an open dialog; otherwise makes one (nothing without dialogs or
  // when none is made), names the client in it and shows it.
  void Toggle(IStatisticsDialogs* dialogs, const std::string& clientName);
  // The dialog to feed, or null: none, or hidden (then deleted).
  IStatisticsDialog* Shown();
  void Close() { m_dialog.reset(); }
  bool IsOpen() const { return m_dialog != nullptr; }

 private:
  std::unique_ptr<IStatisticsDialog> m_dialog;
};

}  // namespace orun
