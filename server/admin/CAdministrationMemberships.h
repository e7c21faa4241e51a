#pragma once
// A console's party-line membership exchange. A request lists the members
// (panels left out) and keeps the list as the base of the next update; an
// update is compared with that base: a member the update no longer lists
// with its type loses its entry, a member it newly lists gains one. An
// update without a request for its party line first takes the membership
// as it stands as its base. Afterwards the base holds the update's list, so
// a repeated update changes nothing.
//
// Threads: the console's connection thread, under the store's edit lock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/config/CPartyLineEditor.h"
#include "common/net/CPacedQueue.h"

namespace orun {

class CAdministrationMemberships {
 public:
  CAdministrationMemberships(CConfigurationData& config, CPacedQueue& out) : m_config(config), m_out(out) {}

  void Request(const char* session, std::uint16_t partyLine);
  void Update(const char* session, std::uint16_t partyLine, const std::uint8_t* payload, std::size_t bytes);

 private:
  CConfigurationData& m_config;
  CPacedQueue& m_out;
  int m_partyLine = -1;  // the base's party line; -1 before the first request
  std::vector<PartyLineMember> m_base;
};

}  // namespace orun
