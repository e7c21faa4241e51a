/*
 * Turns JSON arrays into changes of one client's, party line's or fixed group's records. Selector
 * elements become entries written straight into the client's block, while gains, listen sets and
 * memberships go through the configuration object or an editor built for the call. Clients are
 * found either by login name through ElementAlias or by number through MemberClient. The two
 * member lists share ForEachMember, which drops duplicates, and gather the whole membership before
 * one call stores it. The appliers return nothing, so input they cannot use is dropped silently;
 * UnknownMemberRefusal is the one that reports, and it changes nothing.
 */
#include "server/config/LabelBodyLists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/records/SelectorBlock.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CListenSetEditor.h"
#include "server/config/CPartyLineEditor.h"
#include "server/config/CSystemRecordEditor.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigWordTables.h"
#include "server/config/LabelBodyForms.h"

namespace orun {
namespace {

using web::json::value;
namespace k = cfgkey;

constexpr char kId[] = "ID";
constexpr char kAlias[] = "ALIAS";
// A member list names each client at most once: longer lists repeat.
constexpr std::size_t kMaxListElements = kMaxClients;
constexpr std::uint16_t kHotKeyBits = 0x07FF;  // key code 0..7, modifiers 8..10
constexpr std::uint8_t kGainStepBits = 0x0F;

// A client without a block counts as having no selectors, so the answer is false.
bool IsSelectorOf(const CConfigurationData& config, int client, int labelId) {
  const tagSelectorAssignments* block = config.SelectorAssignments().Get(client);
  const int count = block ? SelectorCountOf(*block) : 0;
  for (int i = 0; i < count; ++i) {
    if (GetSelectorLabelId(*block, i) == labelId) return true;
  }
  return false;
}

// The "ALIAS" of a list element as a client's label; false when the element
// has none (the list ends there).
bool ElementAlias(const value& element, const CConfigurationData& config, bool& hasAlias, int& labelId) {
  // Set before any return, so callers can tell a missing alias, which ends their list, from one
  // that names nobody, which they skip.
  hasAlias = element.is_object() && element.has_field(kAlias);
  labelId = kNoLabel;
  if (!hasAlias) return false;
  const value& alias = element.at(kAlias);
  return alias.is_string() && FindClientByLoginName(config, alias.as_string(), labelId);
}

// One selector element as an entry; false when it makes none (skipped).
bool SelectorEntryOf(const CConfigurationData& config, const value& element, tagSelectorAssignment& entry) {
  // Keys the element lacks must read as zero, and the caller copies the whole struct into the
  // block, so no byte may be left unset.
  std::memset(&entry, 0, sizeof entry);
  const value& alias = element.at(kAlias);
  int layout = 0;
  // Layout words are tried before the ID is looked at. Such an entry refers to no label, and its
  // type, flags, hotkey and gain keys are not read.
  if (alias.is_string() && FindWord(kLayoutReferenceWords, alias.as_string(), layout)) {
    entry.labelId = kNoLabel;
    entry.type = static_cast<std::uint8_t>(layout);
    return true;
  }
  // The conversion relies on the caller having checked that the ID is an integer.
  const std::int64_t labelId = element.at(kId).as_number().to_int64();
  // The range is checked on the 64-bit value, before the casts; narrowed first, 4294967297 would
  // become 1 and could pass as another label.
  if (labelId < kFirstLabelId || labelId > kLastLabelId || !config.GetLabelRecord(static_cast<int>(labelId)))
    return false;
  entry.labelId = static_cast<std::int16_t>(labelId);
  // This default also stands when the type is no string or an unknown word.
  entry.type = kSelectorTalkListen;
  if (const value* type = JsonMember(element, "TYPE"); type && type->is_string()) {
    const std::string& word = type->as_string();
    if (word == k::kSelectorTalk) entry.type = kSelectorTalk;
    if (word == k::kSelectorListen) entry.type = kSelectorListen;
  }
  static constexpr std::pair<const char*, std::uint8_t> kFlags[] = {
      {"LATCH_DISABLE", kEntryLatchDisable},        {"IFB_DESTINATION", kEntryIfbDestination},
      {"ISO_DESTINATION", kEntryIsoDestination},    {"SPEAKER_DIM", kEntryNoSpeakerDim},
      {"ALWAYS_ON_VISIBLE", kEntryAlwaysOnVisible}, {"ALWAYS_ON_INVISIBLE", kEntryAlwaysOnInvisible}};
  // Presence of the key sets the bit; its value is not read.
  for (const auto& [name, bit] : kFlags) {
    if (element.has_field(name)) entry.flags |= bit;
  }
  if (const value* hotkey = JsonMember(element, "HOTKEY"); hotkey && hotkey->is_integer()) {
    // Bits above 10 are dropped: 4417 (0x1141) is stored as 321 (0x0141), which is key code 0x41
    // with modifier bit 8.
    entry.hotkey = static_cast<std::uint16_t>(hotkey->as_number().to_int64() & kHotKeyBits);
  }
  if (const value* gain = JsonMember(element, "AUDIO_RX_LEVEL_GAIN_STEP"); gain && gain->is_integer()) {
    // Masked, not clamped: a step of 18 is stored as 2.
    entry.rxGainStep = static_cast<std::uint8_t>(gain->as_number().to_int64() & kGainStepBits);
  }
  return true;
}

// The local client an element's "ID" names (label id, or client index
// below 10000); -1 when it names none or is not a number.
int MemberClient(const CConfigurationData& config, const value& element) {
  const value& id = element.at(kId);
  if (!id.is_integer()) return -1;
  const std::int64_t label = id.as_number().to_int64();
  return label < 0 || label > kLastLabelId ? -1 : LocalClientNumberOf(config, static_cast<int>(label));
}

// Writes number only on success. The record's index within its kind is what the fixed group store
// is addressed by, not the label id.
bool IsLocalOfKind(const CConfigurationData& config, int labelId, int kind, int& number) {
  const tagLabelInfo* record = labelId >= kFirstLabelId ? config.GetLabelRecord(labelId) : nullptr;
  if (!record || record->systemType != kSystemLocal || record->systemIndex != 0 || record->labelCategory != kind) {
    return false;
  }
  number = record->labelIndex;
  return true;
}

// Calls visit(client, element) for each element of a member list naming a
// local client, each client once, up to the first element without "ID".
template <typename Visit>
void ForEachMember(const CConfigurationData& config, const value& list, Visit visit) {
  std::vector<bool> seen(kMaxClients, false);
  // The bound counts elements looked at, so skipped and repeated ones use it up too.
  const std::size_t count = std::min(list.size(), kMaxListElements);
  for (std::size_t i = 0; i < count; ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kId)) return;
    const int client = MemberClient(config, element);
    // The first mention of a client wins; a later one with another type is ignored.
    if (client < 0 || seen[client]) continue;
    seen[client] = true;
    visit(client, element);
  }
}

std::uint8_t PartyLineMode(const value& element, std::uint8_t current) {
  const value* type = JsonMember(element, "SELECTOR_TYPE");
  // Without a type an existing member keeps its own; a new one talks and listens.
  if (!type) return current != 0 ? current : static_cast<std::uint8_t>(kSelectorTalkListen);
  if (!type->is_string()) return kSelectorTalkListen;
  // The comparison is exact, so "talk" in lower case gives talk and listen.
  const std::string& word = type->as_string();
  return word == "TALK" ? kSelectorTalk : word == "LISTEN" ? kSelectorListen : kSelectorTalkListen;
}

}  // namespace

// Walks the list with the same bound, end condition and lookup as ForEachMember; change them
// together, or a list could pass here and still lose members when applied.
std::string UnknownMemberRefusal(const CConfigurationData& config, const value& list) {
  if (!list.is_array()) return {};
  const std::size_t count = std::min(list.size(), kMaxListElements);
  for (std::size_t i = 0; i < count; ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kId)) break;  // the list ends here, as when it is applied
    if (MemberClient(config, element) < 0)
      return std::string(kMembersKey) + " " + kId + " " + element.at(kId).serialize() + " names no client of this system";
  }
  return {};
}

// The pointer leads into the object itself, so it is valid only while that object lives unchanged.
const value* JsonMember(const value& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto& members = object.as_object();
  const auto it = members.find(name);
  return it == members.end() ? nullptr : &it->second;
}

// The elements replace the block's entries from the first; the count
// becomes the number stored. The split position changes only with a
// split-screen marker.
void ApplySelectorList(CConfigurationData& config, int client, const value& list) {
  tagSelectorAssignments* block = config.SelectorAssignments().Get(client);
  if (!block || !IsClientIndex(client) || !list.is_array()) return;
  int position = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kId) || !element.has_field(kAlias)) break;
    // An element needs an integer ID even when it is a layout reference or the split-screen
    // marker.
    if (!element.at(kId).is_integer()) continue;
    const value& alias = element.at(kAlias);
    if (alias.is_string() && alias.as_string() == kSplitScreenReference) {
      // The position is the number of entries stored so far: two stored entries, then the marker,
      // give 2. Skipped elements do not count, and the marker takes no entry.
      block->splitScreenPosition = static_cast<std::uint16_t>(position);
      continue;
    }
    // Checked after the marker, so a marker directly behind the last entry that fits still takes
    // effect.
    if (position >= kMaxSelectors) break;  // a block holds no more
    tagSelectorAssignment entry;
    if (!SelectorEntryOf(config, element, entry)) continue;
    std::memcpy(static_cast<void*>(&block->entries[position]), &entry, sizeof entry);
    ++position;
  }
  // Entries beyond the count keep their old bytes; only the count ends the list. An empty array
  // therefore leaves the client with no selectors.
  block->selectorCount = static_cast<std::int16_t>(position);
}

void ApplySelectorVolumeGains(CConfigurationData& config, int client, const value& list) {
  if (!list.is_array()) return;
  const std::size_t count = std::min<std::size_t>(list.size(), kMaxSelectors);
  for (std::size_t i = 0; i < count; ++i) {
    const value& element = list.at(i);
    if (!element.is_object() || !element.has_field(kAlias) || !element.has_field("VOLUME_GAIN")) return;
    const value& gain = element.at("VOLUME_GAIN");
    bool hasAlias = false;
    int labelId = kNoLabel;
    if (!gain.is_integer() || !ElementAlias(element, config, hasAlias, labelId)) continue;
    if (!IsSelectorOf(config, client, labelId)) continue;
    const std::int64_t step = gain.as_number().to_int64();
    // Clamped before narrowing: 40000 becomes 32767, where a bare cast would wrap to -25536.
    config.SetSelectorVolumeGain(client, labelId,
                                 static_cast<std::int16_t>(step < -32768  ? -32768
                                                           : step > 32767 ? 32767
                                                                          : step));
  }
}

void AddListenMembers(CConfigurationData& config, ListenSet which, int client, const value& list) {
  if (!list.is_array()) return;
  CListenSetEditor editor(config);
  const std::size_t count = std::min(list.size(), kMaxListElements);
  for (std::size_t i = 0; i < count; ++i) {
    bool hasAlias = false;
    int labelId = kNoLabel;
    const bool found = ElementAlias(list.at(i), config, hasAlias, labelId);
    // Must come before the lookup result is used, since a missing alias also leaves found false
    // and would otherwise be skipped instead of ending the list.
    if (!hasAlias) return;
    const int member = found ? LocalClientNumberOf(config, labelId) : -1;
    if (member < 0) continue;
    switch (which) {
      case ListenSet::Forced:
        editor.SetForcedListen(client, member, true);
        break;
      case ListenSet::Blocked:
        editor.SetBlockedListen(client, member, true);
        break;
      case ListenSet::Nearby:
        editor.SetNearbyListen(client, member, true);
        break;
    }
  }
}

void ApplyPartyLineMembers(CConfigurationData& config, int labelId, const value& list) {
  int partyLine = 0;
  if (!list.is_array() || !IsLocalOfKind(config, labelId, kKindPartyLine, partyLine)) {
    return;
  }
  CPartyLineEditor editor(config);
  // Read before the new list is stored, because the members' present types are needed to fill in
  // elements that give none.
  const PartyLineMembers existing = editor.GetPartyLineMembers(labelId);
  std::vector<PartyLineMember> members;
  ForEachMember(config, list, [&](int client, const value& element) {
    // Zero stands for a client that is not yet a member; PartyLineMode then picks the default.
    std::uint8_t current = 0;
    for (const PartyLineMember& m : existing.members) {
      if (m.client == client) current = m.type;
    }
    members.push_back({static_cast<std::uint16_t>(client), PartyLineMode(element, current)});
  });
  // Reached with an empty vector too, so an empty array clears the membership.
  editor.SetPartyLineMembers(labelId, members);
}

void ApplyFixedGroupMembers(CConfigurationData& config, int labelId, const value& list) {
  int group = 0;
  if (!list.is_array() || !IsLocalOfKind(config, labelId, kKindFixedGroup, group)) return;
  // Starts all clear, so clients not listed drop out of the group. The size is exact only while
  // kMaxClients is a multiple of 8: 1,000 clients take 125 bytes.
  std::uint8_t bits[kMaxClients / 8] = {};
  ForEachMember(config, list, [&](int client, const value&) {
    // Client 10 sets bit 2 of byte 1, the lowest bit being the lowest client of each byte.
    bits[client / 8] = static_cast<std::uint8_t>(bits[client / 8] | (1u << (client % 8)));
  });
  CSystemRecordEditor(config).SetFixedGroupMembers(group, bits, sizeof bits);
}
}  // namespace orun
