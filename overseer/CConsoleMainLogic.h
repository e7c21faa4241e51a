#pragma once
// The console's main window without its toolkit: which buttons are shown
// and enabled (privileges, debug mode, the windows that exist), the status
// panel from the session's status, the restart and failover requests after
// their confirmations, the modeless windows (one each: the button is
// disabled while its window is open) and the end of the window.
//
//   Timer 10000 (100 ms): a lost link ends the window as "Logout"; the
//          login window then logs in again by itself.
//   Timer 10001 (1,000 ms): a new status is shown.
//
// Threads: the user-interface thread.
#include <set>

#include "overseer/IConsoleMainSession.h"
#include "overseer/IConsoleMainView.h"

namespace orun {

class CConsoleStore;

inline constexpr const char* kRestartCaption = "System Restart Confirmation";
inline constexpr const char* kRestartText =
    "WARNING: This will result in a server restart and will temporarily render the system inoperable. Do you "
    "wish to proceed?";
inline constexpr const char* kFailoverCaption = "Force Failover Confirmation";
inline constexpr const char* kFailoverText =
    "WARNING: This will result in a forced failover and result in the momentary disconnection of all clients. Do "
    "you wish to proceed?";

class CConsoleMainLogic {
 public:
  // Buttons.
  static constexpr int kLogout = 1, kExit = 2, kSystemSettings = 1004, kClientConfiguration = 1045,
                       kGroupConfiguration = 1046, kRemoteConfiguration = 1051, kUserInterfaceSettings = 1190,
                       kRestartSystem = 1048, kForceFailover = 1050, kClientStatistics = 1043,
                       kSipRegistrations = 1049, kActivityLog = 1044, kReports = 1169, kDebugLog = 1047,
                       kCommandFiles = 1052;
  static constexpr int kConnectionTimer = 10000;
  static constexpr int kConnectionTimerMs = 100;
  static constexpr int kStatusTimer = 10001;
  static constexpr int kStatusTimerMs = 1000;

  CConsoleMainLogic(IConsoleMainView& view, IConsoleMainSession& session, const CConsoleStore& store)
      : m_view(view), m_session(session), m_store(store) {}

  // debugMode: "/Debug" was given.
  void Open(bool debugMode);
  void OnTimer(int id);
  void OnButton(int id);
  // A modeless window has closed: its button works again.
  void OnWindowClosed(int buttonId);
  // The window goes: the session logs out.
  void OnDestroy() { m_session.Logout(); }

  static bool IsModeless(int buttonId);

 private:
  void SendConfirmed(const char* text, const char* caption, MessageId id);
  int ConfiguredClients() const;

  IConsoleMainView& m_view;
  IConsoleMainSession& m_session;
  const CConsoleStore& m_store;
  std::set<int> m_openWindows;
  bool m_ended = false;
};

}  // namespace orun
