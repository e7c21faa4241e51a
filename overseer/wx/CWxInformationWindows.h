#pragma once
// The main window's "System Information" windows: the live views (the
// activity and debug logs, the client statistics and the SIP
// registrations), each a modeless child window that reports its closing,
// and the modal reports.
//
// Threads: the user-interface thread.
#include <functional>

#include "overseer/CConsoleViewLink.h"

class wxWindow;

namespace orun {

class CConsoleSession;
class CConsoleSettings;
class CConsoleStore;

class CWxInformationWindows {
 public:
  CWxInformationWindows(CConsoleSession& session, CConsoleStore& store, CConsoleSettings& settings, bool debugMode)
      : m_link(session), m_store(store), m_settings(settings), m_debug(debugMode) {}

  static bool Has(int buttonId);
  // closed(buttonId) runs when the window goes.
  void Open(int buttonId, wxWindow* parent, std::function<void(int)> closed);

 private:
  CConsoleViewLink m_link;
  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  bool m_debug;
};

}  // namespace orun
