/*
 * Derives who belongs to a party line from the selector entries of the local clients, and changes
 * that membership by editing those same entries; no member list of its own is kept.
 * SetPartyLineMembers works in three steps: it checks the whole list, takes out members that are
 * not listed with their present type, then appends what is missing. Nothing is edited before the
 * check has passed. Entries are removed and inserted through CSelectorEditor, which marks the
 * client and asks for the save.
 */
#include "server/config/CPartyLineEditor.h"

#include <algorithm>

#include "common/log/Trace.h"
#include "server/config/CSelectorEditor.h"
#include "server/config/LocalClients.h"
#include "common/records/SelectorBlock.h"

namespace orun {
namespace {

bool IsSelectorKeyType(int type) { return type >= kSelectorTalk && type <= kSelectorTalkListen; }

const PartyLineMember* FindClient(const std::vector<PartyLineMember>& list, int client) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const PartyLineMember& m) { return m.client == client; });
  return it == list.end() ? nullptr : &*it;
}

bool IsLocalPartyLine(const CConfigurationData& config, int labelId) {
  return config.IsLocalLabel(labelId) && config.IsLabelKind(labelId, kKindPartyLine);
}

}  // namespace

PartyLineMembers FindPartyLineMembers(const CConfigurationData& config, int partyLine) {
  PartyLineMembers result;
  const std::int16_t id = config.ResolveLabelId(partyLine);
  if (!IsLocalPartyLine(config, id)) return result;
  // Set only after the label has passed the check, so kNoLabel tells a refused label from a party
  // line that has no members.
  result.labelId = id;
  ForEachLocalClient(config, [&](int client, std::int16_t) {
    const tagSelectorAssignments* block = config.SelectorAssignments().Get(client);
    const int count = block ? SelectorCountOf(*block) : 0;
    for (int entry = 0; entry < count; ++entry) {
      if (block->entries[entry].labelId != id) continue;
      result.members.push_back({static_cast<std::uint16_t>(client), block->entries[entry].type});
      break;  // its first entry for the party line gives its type
    }
  });
  return result;
}

bool CPartyLineEditor::HasEntryOfType(int client, std::int16_t partyLineId, std::uint8_t type) const {
  const tagSelectorAssignments* block = m_config.SelectorAssignments().Get(client);
  const int count = block ? SelectorCountOf(*block) : 0;
  for (int entry = 0; entry < count; ++entry) {
    if (block->entries[entry].labelId == partyLineId && block->entries[entry].type == type) return true;
  }
  return false;
}

void CPartyLineEditor::LeaveOtherPartyLines(int client) {
  CSelectorEditor selectors(m_config);
  const tagSelectorAssignments* block = m_config.SelectorAssignments().Get(client);
  // Runs from the last entry down, because a removal moves the following entries down by one and
  // an upward loop would step over the entry that moved in. The block is used without a null
  // check, so the client must be one that has a block.
  for (int entry = SelectorCountOf(*block) - 1; entry >= 0; --entry) {
    if (IsLocalPartyLine(m_config, block->entries[entry].labelId)) (void)selectors.RemoveSelectorAssignment(client, entry);
  }
}

bool CPartyLineEditor::SetPartyLineMembers(int partyLine, const std::vector<PartyLineMember>& list) {
  const std::int16_t id = m_config.ResolveLabelId(partyLine);
  if (!IsLocalPartyLine(m_config, id)) {
    TracePrint("***ERROR*** Party-line members of label %d refused: no party line of this system", partyLine);
    return false;
  }
  std::vector<bool> listed(kMaxClients, false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const PartyLineMember& m = list[i];
    const bool known = LocalClientNumber(m_config, m.client) == m.client;
    // The order of the tests matters: listed is indexed only once known has shown that the number
    // belongs to a local client.
    if (!IsSelectorKeyType(m.type) || !known || listed[m.client]) {
      TracePrint("***ERROR*** Party-line members of label %d refused: entry %zu (client %d, type %d)", id, i, m.client,
                 m.type);
      return false;
    }
    listed[m.client] = true;
  }
  CSelectorEditor selectors(m_config);
  // The members come back as a copy, so removing entries inside the loop does not disturb it. With
  // client 5 a member of type 2 and the list naming it with type 1, the type 2 entry goes here and
  // the loop over the list appends one of type 1.
  for (const PartyLineMember& member : GetPartyLineMembers(id).members) {
    const PartyLineMember* entry = FindClient(list, member.client);
    if (entry && entry->type == member.type) continue;
    int position = -1;
    std::uint8_t anyType = 0;
    // Position -1 and type 0 make this find the client's first entry for the party line, the one
    // that gave its member type.
    if (selectors.FindNextSelectorForLabel(member.client, position, id, anyType)) {
      (void)selectors.RemoveSelectorAssignment(member.client, position);
    }
    std::uint32_t foreground = 0, background = 0;
    if (m_config.GetSelectorTextColors(member.client, foreground, background) && (foreground != 0 || background != 0)) {
      (void)m_config.SetSelectorTextColors(member.client, 0, 0);
    }
  }
  std::uint32_t partyForeground = 0, partyBackground = 0;
  (void)m_config.GetSelectorTextColors(id, partyForeground, partyBackground);
  for (const PartyLineMember& m : list) {
    // Checked against the block as it is now: repeated updates never add a second entry.
    if (HasEntryOfType(m.client, id, m.type)) continue;
    bool multiple = false;
    (void)m_config.GetLabelFlagB(m.client, kAllowMemberAssignmentToMultiplePartyLines, multiple);
    if (!multiple) LeaveOtherPartyLines(m.client);
    int position = -1;
    (void)selectors.InsertSelectorAssignment(m.client, position, id, m.type);
    // A client that may be in several party lines keeps its own colours, as no single party line
    // decides them.
    if (!multiple) (void)m_config.SetSelectorTextColors(m.client, partyForeground, partyBackground);
  }
  return true;
}

}  // namespace orun
