/*
 * Turns selector blocks, volume gains and client sets into key lines for a configuration sink.
 * WriteSelectorList compares a client's block with the default block and decides whether the
 * activation line and the list need writing; WriteEntries then emits the entries in order, with
 * the split marker among them. Gains, listen lists and group members are written as label
 * references, and the three listen lists and the members share WriteClientSet. The configuration
 * is only read here.
 */
#include "server/config/CSelectorListWriter.h"

#include <cstring>

#include "common/base/CBitSet.h"
#include "common/records/ClientTypes.h"
#include "common/log/Trace.h"
#include "server/config/CConfigurationData.h"
#include "server/config/CLabelReferences.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigWordTables.h"
#include "common/records/SelectorBlock.h"

namespace orun {
namespace {

// The list and the header lines written with it: a client whose header
// differs from the default's keeps a list of its own.
bool SameSelectorList(const tagSelectorAssignments& a, const tagSelectorAssignments& b) {
  // The entries are compared as raw bytes and only up to the count, so leftovers behind the last
  // entry do not make two lists differ. Two empty lists are equal when their headers are.
  const int count = SelectorCountOf(a);
  const bool sameHeader = a.selectorsPerRow == b.selectorsPerRow && a.splitScreenPosition == b.splitScreenPosition &&
                          (a.flags & kDefaultSelectorAssignmentsToLatchDisable) ==
                              (b.flags & kDefaultSelectorAssignmentsToLatchDisable);
  return sameHeader && count == SelectorCountOf(b) &&
         std::memcmp(static_cast<const void*>(a.entries), static_cast<const void*>(b.entries),
                     static_cast<std::size_t>(count) * sizeof(tagSelectorAssignment)) == 0;
}

bool SameActivation(const tagSelectorAssignments& a, const tagSelectorAssignments& b) {
  if (a.activationEvent != b.activationEvent) return false;
  // The label has a meaning only for kOnOtherClientDisconnect; for another event a differing label
  // is ignored, as it would not be written either.
  return a.activationEvent != kOnOtherClientDisconnect || a.activationLabel == b.activationLabel;
}

}  // namespace

void CSelectorListWriter::WriteSelectorList(IConfigurationSink& sink, int index) const {
  const tagSelectorAssignments* block = m_config.SelectorAssignments().Get(index);
  if (!block) return;
  const tagSelectorAssignments& defaults = m_config.SelectorAssignments().Default();
  const bool isDefaults = index == kDefaultRecord;
  const int type = isDefaults ? 0 : m_config.ClientTypeOf(index);

  // The activation line concerns only the default block and portlink and SIP clients; for other
  // types the sink is not given it at all.
  if (isDefaults || IsPortlinkType(type) || IsSipType(type)) {
    const std::uint8_t event = block->activationEvent;
    const char* word = WordOrInvalid(kSelectorActivationWords, event);
    // Declared outside the if so that it still exists when sink.Key uses the value made from its
    // View().
    LabelReference reference;
    ConfigValue value = ConfigValue::Word(word);
    if (event == kOnOtherClientDisconnect) {
      reference = m_references.Of(block->activationLabel);
      value = ConfigValue::WordReference(word, reference.View());
    }
    // The key reaches the sink in either case; an activation equal to the default's is passed with
    // KeyUse::FileOmits instead of being skipped here.
    sink.Key(cfgkey::kSelectorActivation, value, isDefaults || !SameActivation(*block, defaults) ? KeyUse::Both : KeyUse::FileOmits);
  }

  // Only a panel reads a section without selector lines as the default
  // list: every other client's list is written, whatever it holds.
  const bool differs = isDefaults || !IsPanelType(type) || !SameSelectorList(*block, defaults);
  // The activation line has been handed over by now, so a client can have that line without a list
  // of its own.
  if (!differs) return;
  const bool latchDisable = (block->flags & kDefaultSelectorAssignmentsToLatchDisable) != 0;
  if (isDefaults) {
    sink.Key(cfgkey::kSelectorsPerRow, ConfigValue::Number(block->selectorsPerRow));
    sink.Key(cfgkey::kDefaultSelectorsToLatchDisable, ConfigValue::Switch(latchDisable));
  } else {
    // Every client with a list of its own says so, an emptied one included:
    // a panel's section without this line reads back with the default list.
    sink.Key(cfgkey::kSelectorsPerRow, ConfigValue::Number(block->selectorsPerRow));
    if (latchDisable) sink.Key(cfgkey::kDefaultSelectorsToLatchDisable, ConfigValue::Switch(true));
  }
  WriteEntries(sink, index);
}

void CSelectorListWriter::WriteEntries(IConfigurationSink& sink, int index) const {
  // Used without a null check: the caller must have made sure that the index has a block, as
  // WriteSelectorList does.
  const tagSelectorAssignments& block = *m_config.SelectorAssignments().Get(index);
  const int count = SelectorCountOf(block);
  const int split = block.splitScreenPosition;
  // Runs one step past the last entry so that a marker at the end is written too. With 5 entries,
  // split 3 puts the marker before entry 3, split 5 puts it after entry 4, and split 0 gives none.
  for (int entry = 0; entry <= count; ++entry) {
    // The split marker stands before the entry at the split position (after
    // the last entry when the panel splits at its end).
    if (split != 0 && entry == split) {
      SelectorLineView marker;
      marker.kind = SelectorLineView::Kind::SplitMarker;
      marker.reference = kSplitScreenReference;
      sink.Selector(cfgkey::kSelector, marker);
    }
    if (entry == count) break;
    tagSelectorAssignment e;
    std::memcpy(&e, static_cast<const void*>(&block.entries[entry]), sizeof e);
    SelectorLineView line;
    line.labelId = e.labelId;
    line.flags = e.flags;
    line.hotkey = e.hotkey;
    line.rxGainStep = e.GetRxGainStep();
    LabelReference reference;
    const char* key = cfgkey::kSelector;
    // An entry without a label is a layout entry: its type is looked up among the layout words and
    // not among the key words.
    if (e.labelId == kNoLabel) {
      const char* pseudo = WordOf(kLayoutReferenceWords, e.type);
      if (!pseudo) {
        TracePrint("***WARNING*** Client %d selector %d: layout entry of unknown type %d not written", index, entry,
                   e.type);
        // Only this entry is dropped; a split marker due at this position has already been
        // written.
        continue;
      }
      line.kind = SelectorLineView::Kind::Layout;
      line.reference = pseudo;
    } else {
      // A type without a key word of its own is written under the general selector key, so the
      // entry is not lost.
      if (const char* word = WordOf(kSelectorKeyWords, e.type)) key = word;
      reference = m_references.Of(e.labelId);
      line.reference = reference.View();
    }
    sink.Selector(key, line);
  }
}

void CSelectorListWriter::WriteGainsAndListens(IConfigurationSink& sink, int client) const {
  if (const tagSelectorVolumeGains* gains = m_config.GetSelectorVolumeGainsRecord(client)) {
    // The stored count is brought into 0..kMaxSelectorVolumeGains so that the loop stays inside
    // the array; a count of -3 writes nothing.
    const int count = gains->count < 0 ? 0 : gains->count > kMaxSelectorVolumeGains ? kMaxSelectorVolumeGains : gains->count;
    for (int i = 0; i < count; ++i) {
      const tagSelectorVolumeGain entry = gains->entries[i];
      if (entry.labelId == kNoLabel) continue;
      const LabelReference reference = m_references.Of(entry.labelId);
      sink.Key(cfgkey::kSelectorVolumeGain, ConfigValue::ReferenceGain(reference.View(), entry.gainStep));
    }
  }
  const CMembershipSets& sets = m_config.Memberships();
  WriteClientSet(sink, cfgkey::kForcedListen, sets.Listen(ListenSet::Forced, client));
  WriteClientSet(sink, cfgkey::kBlockedListen, sets.Listen(ListenSet::Blocked, client));
  WriteClientSet(sink, cfgkey::kNearbyListen, sets.Listen(ListenSet::Nearby, client));
}

void CSelectorListWriter::WriteFixedGroupMembers(IConfigurationSink& sink, int group) const {
  WriteClientSet(sink, cfgkey::kMember, m_config.Memberships().FixedGroup(group));
}

void CSelectorListWriter::WriteClientSet(IConfigurationSink& sink, const char* key, const CBitSet* set) const {
  // A missing set writes no lines, so callers may pass on the result of a set lookup unchecked.
  if (!set) return;
  // Each search starts one past the last hit: with bits 2 and 7 set it finds 2, then 7 from bit 3
  // on, and ends when the search from 8 gives kNone.
  for (std::uint16_t client = set->FindSetBitFrom(0); client != CBitSet::kNone && client < kMaxClients;
       client = set->FindSetBitFrom(static_cast<std::uint16_t>(client + 1))) {
    const std::int16_t labelId = m_config.GetLabelId(kSystemLocal, 0, kKindClient, client);
    if (labelId == kNoLabel) continue;  // a number no client holds: nothing the reader could resolve
    const LabelReference reference = m_references.Of(labelId);
    sink.Key(key, ConfigValue::Member(reference.View(), labelId));
  }
}

}  // namespace orun
