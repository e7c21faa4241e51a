/*
 * Turns a party line's member list into marks on the panel's selectors, and the marks back into a
 * list to send. ReadPartyLineSelectors reduces the panel to a client and type per selector,
 * ReadPartyLineMembership splits a response into marks and kept entries, TogglePartyLineMember
 * flips marks, and BuildPartyLineMembership packs the outcome. Marks are held by selector
 * position, so reading, toggling and building must be given the same selector list; with another
 * list they would stand for other clients.
 */
#include "deskset/PartyLineMembership.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "client/CClientConfigurationData.h"
#include "common/net/MessageParsers.h"
#include "common/records/ClientTypes.h"

namespace orun {
namespace {

// Needs i below selectors.size(), as the span is not bounds-checked. Reading, toggling and sending
// share this test, so they agree on which selectors can carry a mark.
bool IsMemberSelector(std::span<const PartyLineSelector> selectors, std::size_t i) {
  return IsClientIndex(selectors[i].clientIndex) && IsPartyLineMemberType(selectors[i].clientType);
}

bool HasColours(const KeyColours& c) { return c.text != 0 || c.background != 0; }

}  // namespace

std::vector<PartyLineSelector> ReadPartyLineSelectors(const CClientConfigurationData& tables) {
  std::vector<PartyLineSelector> selectors(static_cast<std::size_t>(std::clamp(tables.GetSelectorCount(0), 0, kMaxSelectors)));
  for (std::size_t s = 0; s < selectors.size(); ++s) {
    tagLabelInfo label{};
    const int id = tables.GetSelectorLabelId(0, static_cast<int>(s));
    // A skipped selector keeps its place with client -1, so positions go on matching the panel's
    // numbering.
    if (!IsLabelIdInRange(id) || !tables.GetLabelRecord(id, label)) continue;
    if (label.systemType == kSystemLocal && label.systemIndex == 0 && label.labelCategory == kKindClient &&
        IsClientIndex(label.labelIndex)) {
      selectors[s] = {label.labelIndex, label.labelType};
    }
  }
  return selectors;
}

bool IsPartyLineMemberType(int clientType) { return IsPortlinkType(clientType) || IsSipType(clientType); }

PayloadCheck ReadPartyLineMembership(const std::uint8_t* response, std::size_t bytes,
                                     std::span<const PartyLineSelector> selectors, PartyLineMembership& out) {
  PartyLineMembershipHead head{};
  const PartyLineMemberEntry* entries = nullptr;
  const PayloadCheck check =
      ParsePartyLineMembership(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE, response, bytes, head, entries);
  if (check != PayloadCheck::Ok) return check;
  // Built aside and moved into out at the end, which also drops the marks and kept entries of an
  // earlier read.
  PartyLineMembership read;
  read.partyLineLabelId = head.partyLineLabelId;
  const std::size_t shown = std::min(selectors.size(), read.marks.size());
  for (std::uint16_t e = 0; e < head.count; ++e) {
    PartyLineMemberEntry entry;
    std::memcpy(&entry, entries + e, sizeof entry);  // packed, alignment 1
    // Finds the first selector naming the client: with clients 7, 4, 7 on the panel, an entry for
    // 7 marks selector 0 only. An entry index of 0xFFFF casts to -1 and stops at a selector
    // without a client; the member test below then sends it to kept.
    std::size_t s = 0;
    while (s < shown && selectors[s].clientIndex != static_cast<std::int16_t>(entry.clientIndex)) ++s;
    if (s < shown && IsMemberSelector(selectors, s)) {
      read.marks[s] = true;
    } else {
      // Not on the panel, or not a member the operator could toggle back:
      // sent back as it came, whatever its mode means.
      read.kept.push_back(entry);
    }
  }
  out = std::move(read);
  return PayloadCheck::Ok;
}

bool TogglePartyLineMember(PartyLineMembership& membership, std::span<const PartyLineSelector> selectors,
                           int selector) {
  // The range test must come first, because IsMemberSelector indexes the span unchecked.
  if (selector < 0 || static_cast<std::size_t>(selector) >= std::min(selectors.size(), membership.marks.size()) ||
      !IsMemberSelector(selectors, static_cast<std::size_t>(selector)))
    return false;
  membership.marks[selector] = !membership.marks[selector];
  return true;
}

std::vector<PartyLineMemberEntry> PartyLineUpdateEntries(const PartyLineMembership& membership,
                                                         std::span<const PartyLineSelector> selectors) {
  std::bitset<kMaxClients> listed;
  std::vector<PartyLineMemberEntry> entries;
  entries.reserve(membership.kept.size() + 16);
  for (const PartyLineMemberEntry& kept : membership.kept) {
    // The bitset has kMaxClients positions and test() throws beyond them, so a larger index is
    // passed on without the duplicate check.
    if (kept.clientIndex < kMaxClients) {
      if (listed.test(kept.clientIndex)) continue;
      listed.set(kept.clientIndex);
    }
    entries.push_back(kept);
  }
  const std::size_t shown = std::min(selectors.size(), membership.marks.size());
  for (std::size_t s = 0; s < shown; ++s) {
    if (!membership.marks[s] || !IsMemberSelector(selectors, s)) continue;
    const auto client = static_cast<std::uint16_t>(selectors[s].clientIndex);
    // Client 7 marked on selectors 2 and 5 gives one entry, and stays listed while either mark is
    // set. A client already among the kept entries goes out with the mode it came with.
    if (listed.test(client)) continue;
    listed.set(client);
    PartyLineMemberEntry entry{};
    entry.clientIndex = client;
    entry.selectorType = PartyLineMembership::kTalkAndListen;
    entries.push_back(entry);
  }
  return entries;
}

BuiltPayload BuildPartyLineMembership(const PartyLineMembership& membership,
                                      std::span<const PartyLineSelector> selectors) {
  const std::vector<PartyLineMemberEntry> entries = PartyLineUpdateEntries(membership, selectors);
  // Too many entries give an empty payload, not a shortened list that would leave members out.
  if (entries.size() > kMaxPartyLineMembers) return {};
  return BuildPartyLineMembership(membership.partyLineLabelId, entries.data(),
                                  static_cast<std::uint16_t>(entries.size()));
}

// One non-zero colour is enough for a pair to count: text 0 on background 0x0000FF is used as it
// is, while 0 and 0 falls through to the next choice.
KeyColours PartyLineMemberColours(KeyColours own, KeyColours partyLine) {
  if (HasColours(own)) return own;
  if (HasColours(partyLine)) return partyLine;
  return {0, 0xFFFFFF};
}

}  // namespace orun
