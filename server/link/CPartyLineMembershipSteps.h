#pragma once
// The steps of a party-line membership exchange that panels (with the
// party-line assignment right) and administration consoles share: the list
// a request answers, the check of an update's list, and the removal and
// addition of one member as its selector entries show membership. Panels
// are never listed: their party lines are selectors of their own.
//
// Threads: the thread of the requesting link, under the store's edit lock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/net/MessageSend.h"
#include "server/config/CPartyLineEditor.h"

namespace orun {

class CPartyLineMembershipSteps {
 public:
  // traceCode and sessionName: how the requesting link's traces begin.
  CPartyLineMembershipSteps(CConfigurationData& config, std::uint32_t traceCode, const char* sessionName)
      : m_config(config), m_trace(traceCode), m_name(sessionName) {}

  // The non-panel members, client-number order.
  std::vector<PartyLineMember> Members(std::int16_t partyLine) const;
  // ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE of a list.
  static BuiltPayload Response(std::uint16_t partyLine, const std::vector<PartyLineMember>& members);
  // A party line of this system; traced when not.
  bool IsLocalPartyLine(std::int16_t labelId) const;
  // The list of an update. False (traced) when an entry names no local
  // client, a panel, a type outside 1..3 or a client already listed: the
  // whole update is refused.
  bool ReadUpdate(const std::uint8_t* payload, std::size_t bytes, std::vector<PartyLineMember>& wanted) const;
  // The member's first entry for the party line goes, and with it the
  // selector text colours it took from a party line.
  void Remove(std::int16_t partyLine, const PartyLineMember& member);
  // An entry {party line, type} appended, first leaving every other party
  // line unless the member's label allows several (it then takes the party
  // line's colours). A member already showing the party line with that
  // type is left as it is, so a repeated update never adds a second entry.
  void Add(std::int16_t partyLine, const PartyLineMember& member);

 private:
  bool ShowsWithType(std::int16_t partyLine, const PartyLineMember& member) const;

  CConfigurationData& m_config;
  const std::uint32_t m_trace;
  const char* m_name;
};

}  // namespace orun
