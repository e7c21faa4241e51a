#pragma once
// Party-line editing's membership: which selectors of the panel show the
// members of the chosen party line (the first selector of each), the
// members it cannot show (kept, with their membership mode, to be sent back
// unread), the operator's toggles, and the update that goes back.
//
// The update names every client once: a client whose label stands on two
// marked selectors would otherwise be listed twice, and Crossbar refuses
// such a list whole, losing the edit.
//
// Threads: the user-interface thread; plain values.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/net/MessageSend.h"
#include "common/records/ConfigurationLimits.h"

namespace orun {

// What party-line editing needs of one selector of the panel: the client
// its label names (-1 for any label that is not a client of this system)
// and that client's type.
struct PartyLineSelector {
  std::int16_t clientIndex = -1;
  std::uint8_t clientType = 0;
};

class CClientConfigurationData;

// The panel's selectors (the selector block's entries from 0) as party-line
// editing sees them.
std::vector<PartyLineSelector> ReadPartyLineSelectors(const CClientConfigurationData& tables);

struct PartyLineMembership {
  static constexpr std::uint8_t kTalkAndListen = 3;  // the mode a marked member is sent with

  std::uint16_t partyLineLabelId = 0;
  std::array<bool, kMaxSelectors> marks{};  // by selector
  std::vector<PartyLineMemberEntry> kept;  // members no selector can stand for
};

// Portlink devices (50-99) and SIP devices (100-149): the members the
// operator may add and remove.
bool IsPartyLineMemberType(int clientType);

// Reads a membership response (6024) into out, marking for each member the
// first selector that names it when the operator could toggle that member;
// every other member is kept as it came, mode included. selectors: the
// panel's selectors from 0. A malformed response changes nothing.
[[nodiscard]] PayloadCheck ReadPartyLineMembership(const std::uint8_t* response, std::size_t bytes,
                                                   std::span<const PartyLineSelector> selectors,
                                                   PartyLineMembership& out);

// The operator pressed selector: a member type's mark flips (true); any
// other selector changes nothing (false).
bool TogglePartyLineMember(PartyLineMembership& membership, std::span<const PartyLineSelector> selectors,
                           int selector);

// The update's entries: the kept ones, then {client, 3} for each marked
// selector of a member type; each client once, the first entry winning.
std::vector<PartyLineMemberEntry> PartyLineUpdateEntries(const PartyLineMembership& membership,
                                                         std::span<const PartyLineSelector> selectors);

// The membership update (6025) with those entries, for the party line.
BuiltPayload BuildPartyLineMembership(const PartyLineMembership& membership,
                                      std::span<const PartyLineSelector> selectors);

// A member key's colours: its label's own pair when it has one, else the
// party line's, else black text on white. A pair of 0 and 0 means "none".
struct KeyColours {
  std::uint32_t text = 0;
  std::uint32_t background = 0;
  bool operator==(const KeyColours&) const = default;
};
KeyColours PartyLineMemberColours(KeyColours own, KeyColours partyLine);

}  // namespace orun
