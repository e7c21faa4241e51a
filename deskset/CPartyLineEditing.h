#pragma once
// Party-line editing on the panel's keys (edit modes 1 and 2): the chosen
// party line's key shown reversed and blinking, the membership asked for
// (6023) and read from the session's stored answer, the members' keys
// coloured, the operator's toggles of Portlink and SIP members, and the
// update sent back (6025, PartyLineMembership.h).
//
//   Choose ----6023----> Crossbar ---6024/33014---> OnMembership (marks, colours)
//   Toggle (member keys) ... SendUpdate ----6025----> Crossbar; looks ended
//
// The update goes only once the answer has arrived: sent before, it would
// name only the members shown on the panel, and Crossbar would drop all
// the others. An answer for another party line than the chosen one (a late
// answer to an earlier choice) is left alone.
//
// Threads: the user-interface thread only.
#include <vector>

#include "deskset/PartyLineMembership.h"

namespace orun {

class CClientConfigurationData;
class CPanelKeyView;
class IEditModeSession;
class ISelectorSession;

class CPartyLineEditing {
 public:
  static constexpr int kBlinkStepMs = 100;     // timer 10005
  static constexpr int kReversedOffMs = 500;   // the chosen key's reversed look goes off
  static constexpr int kBlinkCycleMs = 5000;   // and comes back on

  // Everything outlives the editing.
  CPartyLineEditing(CPanelKeyView& keys, const CClientConfigurationData& tables, ISelectorSession& session,
                    IEditModeSession& editSession);

  // The label id of the party line of this system on selector, or -1.
  int PartyLineOf(int selector) const;
  // The party line on selector becomes the chosen one (the previous one's
  // looks end): its key reversed, its membership asked for.
  void Choose(int selector, int partyLineId);
  int ChosenPartyLine() const { return m_chosenId; }
  // 33014: the stored answer read and its members' keys coloured.
  void OnMembership();
  // A press on a selector that is not a party line: a Portlink or SIP
  // member's mark flips and its key's colours follow (true).
  bool Toggle(int selector);
  // Timer 10005.
  void Blink();
  // The update for the chosen party line (once its answer has arrived),
  // then End.
  void SendUpdate();
  // The chosen key's reversed look ends, the member keys get their colours
  // back and nothing is chosen any more.
  void End();

 private:
  void ColourMember(int selector, bool marked);
  void ColourMembers(bool marked);

  CPanelKeyView& m_keys;
  const CClientConfigurationData& m_tables;
  ISelectorSession& m_session;
  IEditModeSession& m_editSession;
  int m_chosenId = -1;
  int m_chosenSelector = -1;
  int m_blinkMs = 0;
  bool m_received = false;
  KeyColours m_partyLineColours;
  std::vector<PartyLineSelector> m_selectors;  // as the answer was read
  PartyLineMembership m_membership;
};

}  // namespace orun
