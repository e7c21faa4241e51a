#pragma once
// New selector assignments without losing what the operator talks and
// listens to. Command 33006: the main window copies the session's talk and
// listen label sets into the restore sets; both windows then suppress sends,
// release every latched selector (the releases pass the key road, which
// updates the sets and sends nothing) and post 33002. Command 33002: the
// panel refresh latches the keys whose labels are still assigned (their
// presses are posted, so they pass the key road after the flag is cleared
// and their talks and listens are sent again) and sends the 2-byte offs of
// labels no longer assigned; then sends are allowed again.
//
// Threads: the user-interface thread only.

namespace orun {

class CPanelKeyView;
class CPanelRefresh;
class CSelectorKeyRoad;
class ISelectorSession;
class ISelectorWindow;

class CSelectorRestore {
 public:
  CSelectorRestore(CPanelKeyView& view, ISelectorWindow& window, ISelectorSession& session, CSelectorKeyRoad& road,
                   CPanelRefresh& refresh);

  void OnNewAssignments();        // 33006
  void OnConfigurationChanged();  // 33002

 private:
  CPanelKeyView& m_view;
  ISelectorWindow& m_window;
  ISelectorSession& m_session;
  CSelectorKeyRoad& m_road;
  CPanelRefresh& m_refresh;
};

}  // namespace orun
