#pragma once
// Party-line membership as the selector entries show it: a local client is a
// member of a party line when one of its selector entries shows the party
// line's label; its member type is the type of its first such entry.
//
// Threads: as the configuration object: runs on the thread that delivered
// the request, without a lock.
#include <cstdint>
#include <vector>

#include "server/config/CConfigurationData.h"

namespace orun {

struct PartyLineMember {
  std::uint16_t client = 0;
  std::uint8_t type = 0;  // SelectorType 1..3
  bool operator==(const PartyLineMember&) const = default;
};

struct PartyLineMembers {
  std::int16_t labelId = kNoLabel;
  std::vector<PartyLineMember> members;  // client-number order
};

// The members of a party line of local system 0 (label id or label number);
// no members when the label is not such a party line.
PartyLineMembers FindPartyLineMembers(const CConfigurationData& config, int partyLine);

class CPartyLineEditor {
 public:
  explicit CPartyLineEditor(CConfigurationData& config) : m_config(config) {}

  PartyLineMembers GetPartyLineMembers(int partyLine) const { return FindPartyLineMembers(m_config, partyLine); }
  // Makes the party line's membership equal to the list: a member that is
  // not listed with its type loses its first entry for the party line (and
  // the party line's text colours); a listed client that is not yet a
  // member with that type gets one appended, first leaving its other party
  // lines unless its label allows several. Never adds a second entry of one
  // type. A list naming an unknown client, a type outside 1..3 or a client
  // twice is refused whole (false, nothing changed).
  bool SetPartyLineMembers(int partyLine, const std::vector<PartyLineMember>& list);

 private:
  bool HasEntryOfType(int client, std::int16_t partyLineId, std::uint8_t type) const;
  void LeaveOtherPartyLines(int client);

  CConfigurationData& m_config;
};

}  // namespace orun
