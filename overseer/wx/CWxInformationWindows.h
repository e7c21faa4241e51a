#pragma once
// The main window's "System Information" windows: the live views (the
// activity and debug logs, the client statistics and the SIP
// registrations), each a modeless child window that reports its closing,
// the modal reports and the command files' view ("Command Files" only when
// its folder exists). While it lives, timer 10002 (every second) scans the
// command folder and, logged in, runs the due command files.
//
// Threads: the user-interface thread.
#include <functional>

#include <wx/timer.h>

#include "overseer/CConsoleViewLink.h"

class wxWindow;

namespace orun {

class CCommandFiles;
class CConsoleSession;
class CConsoleSettings;
class CConsoleStore;

class CWxInformationWindows {
 public:
  static constexpr int kCommandFilesTimer = 10002, kCommandFilesTimerMs = 1000;

  CWxInformationWindows(CConsoleSession& session, CConsoleStore& store, CConsoleSettings& settings, bool debugMode,
                        CCommandFiles* commandFiles = nullptr);
  ~CWxInformationWindows();

  bool Has(int buttonId) const;
  // closed(buttonId) runs when the window goes, unless Detach came first.
  void Open(int buttonId, wxWindow* parent, std::function<void(int)> closed);
  // The main window is going: its children's closing no longer reaches it.
  void Detach() { m_attached = false; }

 private:
  CConsoleViewLink m_link;
  CConsoleStore& m_store;
  CConsoleSettings& m_settings;
  bool m_debug;
  CCommandFiles* m_commandFiles;
  bool m_attached = true;
  class CCommandFilesTimer final : public wxTimer {
   public:
    explicit CCommandFilesTimer(CWxInformationWindows& owner) : m_owner(owner) {}
    void Notify() override;

   private:
    CWxInformationWindows& m_owner;
  } m_commandFilesTimer{*this};
};

}  // namespace orun
