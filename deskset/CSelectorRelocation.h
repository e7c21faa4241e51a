#pragma once
// Placing selectors in selector assignment and relocation (edit modes 3-6):
// the chosen selector shown reversed, and its entry of the selector block
// moved onto another selector or to the end, or deleted; after each change
// the whole block goes to Crossbar (2001, parameter this client's index).
//
// Threads: the user-interface thread only.

namespace orun {

class CClientConfigurationData;
class CPanelKeyView;
class ISelectorSession;

class CSelectorRelocation {
 public:
  static constexpr int kNone = -1;

  // Everything outlives the relocation.
  CSelectorRelocation(CPanelKeyView& keys, CClientConfigurationData& tables, ISelectorSession& session)
      : m_keys(keys), m_tables(tables), m_session(session) {}

  int Selected() const { return m_selected; }
  // selector becomes the chosen one, shown reversed.
  void Select(int selector);
  // The chosen key's reversed look ends; nothing is chosen.
  void ClearSelection();
  // The chosen entry moves onto target (the selector count or more: to the
  // end) and 2001 follows; the choice is cleared. False when nothing moved.
  bool MoveSelectedTo(int target);
  bool MoveSelectedToEnd();
  // The chosen entry is deleted and 2001 follows; the choice is cleared.
  bool DeleteSelected();

 private:
  void SendAssignments();

  CPanelKeyView& m_keys;
  CClientConfigurationData& m_tables;
  ISelectorSession& m_session;
  int m_selected = kNone;
};

}  // namespace orun
