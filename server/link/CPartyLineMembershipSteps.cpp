/*
 * Reads, checks and edits party-line membership, which clients hold as entries in their selector
 * assignments. Members and Response produce the list sent to a requester, while IsLocalPartyLine
 * and ReadUpdate check what a requester asks for. ReadUpdate changes no configuration; Remove and
 * Add then apply single differences by editing the member's selectors and text colours. Both edits
 * ignore the store's results, so a failed change is not reported to the caller.
 */
#include "server/link/CPartyLineMembershipSteps.h"

#include <algorithm>
#include <cstring>

#include "common/log/Trace.h"
#include "common/net/MessageParsers.h"
#include "common/records/ClientTypes.h"
#include "server/config/CSelectorEditor.h"
#include "server/config/LocalClients.h"

namespace orun {

std::vector<PartyLineMember> CPartyLineMembershipSteps::Members(std::int16_t partyLine) const {
  std::vector<PartyLineMember> members = CPartyLineEditor(m_config).GetPartyLineMembers(partyLine).members;
  std::erase_if(members, [&](const PartyLineMember& m) { return IsPanelType(m_config.ClientTypeOf(m.client)); });
  return members;
}

BuiltPayload CPartyLineMembershipSteps::Response(std::uint16_t partyLine, const std::vector<PartyLineMember>& members) {
  std::vector<PartyLineMemberEntry> entries(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    entries[i] = PartyLineMemberEntry{};
    entries[i].clientIndex = members[i].client;
    entries[i].selectorType = members[i].type;
  }
  return BuildPartyLineMembership(partyLine, entries.data(), static_cast<std::uint16_t>(entries.size()));
}

bool CPartyLineMembershipSteps::IsLocalPartyLine(std::int16_t labelId) const {
  if (m_config.IsLocalLabel(labelId) && m_config.IsLabelKind(labelId, kKindPartyLine)) return true;
  TraceWarning(m_trace, "[%s]: ***WARNING*** Party-line membership refused: label %d is no party line of this system",
               m_name, labelId);
  return false;
}

// The output list is emptied at the start and again when an entry is refused, so a false result
// never leaves a partial list behind. An update naming client 5 twice, say once to talk and once
// to listen, is refused as a whole.
bool CPartyLineMembershipSteps::ReadUpdate(const std::uint8_t* payload, std::size_t bytes,
                                           std::vector<PartyLineMember>& wanted) const {
  PartyLineMembershipHead head{};
  const PartyLineMemberEntry* entries = nullptr;
  wanted.clear();
  if (ParsePartyLineMembership(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, payload, bytes, head, entries) !=
      PayloadCheck::Ok)
    return false;
  for (std::uint16_t i = 0; i < head.count; ++i) {
    PartyLineMemberEntry entry;
    // Copying the entry out avoids reading its fields in place, where the payload may not be
    // suitably aligned.
    std::memcpy(&entry, entries + i, sizeof entry);
    const bool known = LocalClientNumber(m_config, entry.clientIndex) == entry.clientIndex;
    const bool repeated = std::any_of(wanted.begin(), wanted.end(),
                                      [&](const PartyLineMember& m) { return m.client == entry.clientIndex; });
    if (!known || repeated || entry.selectorType < kSelectorTalk || entry.selectorType > kSelectorTalkListen ||
        IsPanelType(m_config.ClientTypeOf(entry.clientIndex))) {
      TraceWarning(m_trace, "[%s]: ***WARNING*** Party-line membership update refused: entry %d (client %d, type %d)",
                   m_name, i, entry.clientIndex, entry.selectorType);
      wanted.clear();
      return false;
    }
    wanted.push_back({entry.clientIndex, entry.selectorType});
  }
  return true;
}

// The type in member is only traced: the search accepts an entry of any type for this party line.
// If none is found, the text colours are left alone as well.
void CPartyLineMembershipSteps::Remove(std::int16_t partyLine, const PartyLineMember& member) {
  TraceInfo(m_trace, "[%s]: Party Line Membership Removed or Changed for '%s' ... Member: %s, Type: 0x%02x", m_name,
            m_config.GetLabelText(partyLine, 0, true).c_str(), m_config.GetLabelText(member.client, 0, true).c_str(),
            member.type);
  CSelectorEditor selectors(m_config);
  int position = -1;
  std::uint8_t anyType = 0;
  if (!selectors.FindNextSelectorForLabel(member.client, position, partyLine, anyType)) return;
  (void)selectors.RemoveSelectorAssignment(member.client, position);
  std::uint32_t foreground = 0, background = 0;
  if (m_config.GetSelectorTextColors(member.client, foreground, background) && (foreground != 0 || background != 0))
    (void)m_config.SetSelectorTextColors(member.client, 0, 0);
}

// Each search resumes from the position the last one left, so a client showing the party line
// several times has its entries tested in turn. A negative position also ends the loop, since it
// would otherwise start again from the beginning.
bool CPartyLineMembershipSteps::ShowsWithType(std::int16_t partyLine, const PartyLineMember& member) const {
  const CSelectorEditor selectors(m_config);
  int position = -1;
  for (;;) {
    std::uint8_t type = 0;
    if (!selectors.FindNextSelectorForLabel(member.client, position, partyLine, type) || position < 0) return false;
    if (type == member.type) return true;
  }
}

void CPartyLineMembershipSteps::Add(std::int16_t partyLine, const PartyLineMember& member) {
  TraceInfo(m_trace, "[%s]: Party Line Membership Added or Changed for '%s' ... Member: %s, Type: 0x%02x", m_name,
            m_config.GetLabelText(partyLine, 0, true).c_str(), m_config.GetLabelText(member.client, 0, true).c_str(),
            member.type);
  // This return comes before anything is removed, so a member already showing the line with this
  // type also keeps its other party lines and its colours.
  if (ShowsWithType(partyLine, member)) return;
  CSelectorEditor selectors(m_config);
  bool multiple = false;
  (void)m_config.GetLabelFlagB(member.client, kAllowMemberAssignmentToMultiplePartyLines, multiple);
  if (!multiple) {
    const tagSelectorAssignments* block = m_config.SelectorAssignments().Get(member.client);
    // Walking from the last entry down keeps the indexes still to be visited valid even if a
    // removal moves later entries forward. The clamp holds a stored count within the array, and a
    // missing block gives -1, so the loop does not run.
    for (int entry = block ? std::clamp<int>(block->selectorCount, 0, kMaxSelectors) - 1 : -1; entry >= 0; --entry) {
      LabelIdentity identity;
      const std::int16_t shown = block->entries[entry].labelId;
      // The party line being added is not exempt: an old entry for it with another type goes too,
      // so changing talk to listen leaves one entry. When several lines are allowed this loop is
      // skipped, and an old entry stays unless Remove was called for it.
      if (shown != kNoLabel && m_config.GetLabelIdentity(shown, identity) && identity.category == kSystemLocal &&
          identity.systemIndex == 0 && identity.kind == kKindPartyLine)
        (void)selectors.RemoveSelectorAssignment(member.client, entry);
    }
  }
  int position = -1;
  (void)selectors.InsertSelectorAssignment(member.client, position, partyLine, member.type);
  // A member of several party lines has no single line to take colours from, so its own are left
  // unchanged.
  if (!multiple) {
    std::uint32_t foreground = 0, background = 0;
    (void)m_config.GetSelectorTextColors(partyLine, foreground, background);
    (void)m_config.SetSelectorTextColors(member.client, foreground, background);
  }
}

}  // namespace orun
