/*
 * Keeps the label records in a fixed array of slots and keeps an id table, an index by identity,
 * an id counter and per-kind counts in step with them. New labels pass an identity check, get a
 * slot and an id, are written by FillNewRecord and then entered in the index; deletion undoes
 * those steps and calls a hook last. Lookups by label go through GetListIndex, which turns a
 * client index into an id and the id into a slot. A whole received list replaces the records
 * first, and RebuildIndexTables then derives the rest from them, so it must run after such a bulk
 * copy.
 */
#include "common/records/CLabelRegistry.h"

#include <algorithm>
#include <cstring>

#include "common/log/Trace.h"
#include "common/records/BlockCheck.h"

namespace orun {
namespace {

// Also the bounds check for m_localKindCounts: its three elements are indexed by kind 0 to 2, so
// each access tests the kind here first.
bool IsLocalTableKind(int kind) { return kind >= kKindClient && kind <= kKindFixedGroup; }

// Compares just the four fields that address an index entry. A record that differs elsewhere, for
// example in labelType, can be overwritten without touching the index.
bool SameIdentity(const tagLabelInfo& a, const tagLabelInfo& b) {
  return a.systemType == b.systemType && a.systemIndex == b.systemIndex && a.labelCategory == b.labelCategory &&
         a.labelIndex == b.labelIndex;
}

}  // namespace

// The id table comes from new[] with indeterminate contents, so Reset must fill it before the
// first lookup.
CLabelRegistry::CLabelRegistry()
    : m_records(MakeZeroedArray<tagLabelInfo>(kMaxLabels)), m_idTable(new std::int16_t[kMaxLabels]) {
  Reset();
}

CLabelRegistry::~CLabelRegistry() = default;

void CLabelRegistry::Reset() {
  // Runs before m_recordCount is cleared, because the count bounds which slots have been used and
  // need freeing.
  for (int slot = 0; slot < m_recordCount; ++slot) {
    std::memset(&m_records[slot], 0, sizeof(tagLabelInfo));
    m_records[slot].labelId = kNoLabel;
  }
  std::fill_n(m_idTable.get(), kMaxLabels, kNoLabel);
  m_recordCount = 0;
  m_freeSlotHint = 0;
  std::fill(std::begin(m_localKindCounts), std::end(m_localKindCounts), std::uint16_t{0});
  m_nextLabelId = kFirstLabelId;
  ClearIndexTables();
}

void CLabelRegistry::ClearIndexTables() { m_index.Clear(); }

// Works from m_records and m_recordCount alone; everything else is cleared and derived again in
// one pass. When two slots carry the same id, the lower slot keeps it and the later one is freed.
void CLabelRegistry::RebuildIndexTables() {
  m_freeSlotHint = 0;  // received or freed records may leave free slots anywhere
  std::fill(std::begin(m_localKindCounts), std::end(m_localKindCounts), std::uint16_t{0});
  std::fill_n(m_idTable.get(), kMaxLabels, kNoLabel);
  m_nextLabelId = kFirstLabelId;
  ClearIndexTables();
  for (int slot = 0; slot < m_recordCount; ++slot) {
    tagLabelInfo& record = m_records[slot];
    const int id = record.labelId;
    if (id == kNoLabel) {
      TracePrint("Label list slot %d is free", slot);
      continue;
    }
    if (!IsLabelIdInRange(id) || m_idTable[id - kFirstLabelId] != kNoLabel) {
      // A damaged or duplicated record must not take over another label's id.
      TracePrint("***ERROR*** Label list slot %d holds an unusable label id %d: slot freed", slot, id);
      std::memset(&record, 0, sizeof record);
      record.labelId = kNoLabel;
      continue;
    }
    m_idTable[id - kFirstLabelId] = static_cast<std::int16_t>(slot);
    // Leaves the counter one past the highest id held: ids 10000, 10007 and 10003 give 10008. With
    // no usable record it stays at 10000.
    if (id >= m_nextLabelId) m_nextLabelId = id + 1;
    if (record.systemType == kSystemLocal && record.systemIndex == 0 && IsLocalTableKind(record.labelCategory)) {
      ++m_localKindCounts[record.labelCategory];
    }
    // A record without a placed kind keeps its id and slot but has no index entry, so it can be
    // found by id only.
    if (record.labelCategory != kNotPlaced) {
      RegisterLabel(record.systemType, record.systemIndex, record.labelCategory, record.labelIndex, id);
    }
  }
}

// The checks come before the first write, so a refused block leaves the list as it was. Two
// records need exactly 600 bytes. A count of 0 with size 0 is accepted, even with a null block,
// and empties the list.
bool CLabelRegistry::SetLabelList(int count, const void* block, std::size_t size) {
  if (count < 0 || count > kMaxLabels || size != static_cast<std::size_t>(count) * sizeof(tagLabelInfo) ||
      (count > 0 && block == nullptr)) {
    TracePrint("***ERROR*** Label list of %d records in %zu bytes refused", count, size);
    return false;
  }
  if (size > 0) std::memcpy(m_records.get(), block, size);
  // Slots past the new count may hold old labels: free them so nothing stale is sent later.
  for (int slot = count; slot < m_recordCount; ++slot) {
    std::memset(&m_records[slot], 0, sizeof(tagLabelInfo));
    m_records[slot].labelId = kNoLabel;
  }
  m_recordCount = count;
  // Must follow the new count, since the rebuild visits only slots below it.
  RebuildIndexTables();
  return true;
}

// Decides whether an identity may be stored in a record. An unplaced kind passes whatever the
// other values are, because it gets no index entry.
bool CLabelRegistry::IsPlaceable(int category, int systemIndex, int kind, int number) {
  if (kind == kNotPlaced) return true;
  // Local routes and relays are checked by system index only; their number is not limited here.
  if (category == kSystemLocal && (kind == kKindRoute || kind == kKindRelay)) {
    return systemIndex >= 0 && systemIndex < kMaxLocalSystems;
  }
  return CLabelIndexTables::HasTable(category, systemIndex, kind) && number >= 0 &&
         number < CLabelIndexTables::Capacity(category, kind);
}

// Starts at the hint and moves it to the result, or to the count when nothing is free. The found
// slot is not claimed: until it is filled, the next call returns it again.
int CLabelRegistry::FindFreeSlotBelowCount() const {
  for (int slot = m_freeSlotHint; slot < m_recordCount; ++slot) {
    if (m_records[slot].labelId == kNoLabel) {
      m_freeSlotHint = slot;
      return slot;
    }
  }
  m_freeSlotHint = m_recordCount;
  return -1;
}

// Appends while there is room, so gaps left by deleted labels are reused only once the count has
// reached kMaxLabels. CreateLabelWithId does the opposite and fills gaps first.
int CLabelRegistry::FindNewSlot() const {
  if (m_recordCount < kMaxLabels) return m_recordCount;
  return FindFreeSlotBelowCount();
}

// Only looks; the caller advances the counter. With the counter at 10005 and 10005 held by a
// placeholder, the result is 10006. With the counter at 30000 the first loop does not run and the
// search restarts at 10000.
int CLabelRegistry::TakeNextId() const {
  for (int id = m_nextLabelId; id <= kLastLabelId; ++id) {
    const int slot = m_idTable[id - kFirstLabelId];
    if (slot == kNoLabel) return id;
    TracePrint("Label ID %d already allocated to Label List Index %d", id, slot);
  }
  // The counter has reached the last id: continue with the lowest free one.
  for (int id = kFirstLabelId; id < m_nextLabelId && id <= kLastLabelId; ++id) {
    if (m_idTable[id - kFirstLabelId] == kNoLabel) return id;
  }
  return -1;
}

// The range test keeps the table access in bounds; -1 covers both an id outside the range and an
// id not in use.
int CLabelRegistry::SlotOfId(int labelId) const {
  return IsLabelIdInRange(labelId) ? m_idTable[labelId - kFirstLabelId] : -1;
}

// Writes the record and its id table entry, but neither the index nor the kind counts, which are
// left to the caller. The id must already be checked as in range and unused, and the slot must be
// free or equal to the record count.
void CLabelRegistry::FillNewRecord(int slot, int labelId, int category, int systemIndex, int kind, int number) {
  tagLabelInfo& record = m_records[slot];
  std::memset(&record, 0, sizeof record);
  record.labelId = static_cast<std::int16_t>(labelId);
  record.systemType = static_cast<std::uint8_t>(category);
  record.systemIndex = static_cast<std::uint8_t>(systemIndex);
  record.labelCategory = static_cast<std::uint8_t>(kind);
  record.labelIndex = static_cast<std::int16_t>(number);
  // Appending at the count extends it by one, so used slots stay contiguous; filling a gap leaves
  // it unchanged.
  if (slot >= m_recordCount) m_recordCount = slot + 1;
  m_idTable[labelId - kFirstLabelId] = static_cast<std::int16_t>(slot);
}

void CLabelRegistry::RaiseLocalKindCount(int category, int systemIndex, int kind) {
  if (category == kSystemLocal && systemIndex == 0 && IsLocalTableKind(kind)) ++m_localKindCounts[kind];
}

void CLabelRegistry::LowerLocalKindCount(int category, int systemIndex, int kind) {
  // The test for a count above 0 matters because the counts are unsigned 16-bit: lowering 0 would
  // wrap to 65535.
  if (category == kSystemLocal && systemIndex == 0 && IsLocalTableKind(kind) && m_localKindCounts[kind] > 0) {
    --m_localKindCounts[kind];
  }
}

// Identity, slot and id are all settled before anything is written, so each refusal leaves the
// list unchanged. The local kind count is not raised here; CreateLocalLabel does that itself.
std::int16_t CLabelRegistry::AllocateLabel(int category, int systemIndex, int kind, int number) {
  if (!IsPlaceable(category, systemIndex, kind, number)) {
    TracePrint("***ERROR*** No label allocated for category %d, system %d, kind %d, number %d: outside the tables",
               category, systemIndex, kind, number);
    return kNoLabel;
  }
  const int slot = FindNewSlot();
  if (slot < 0) {
    TracePrint("***ERROR*** No label allocated: all %d label records are in use", kMaxLabels);
    return kNoLabel;
  }
  const int id = TakeNextId();
  if (id < 0) {
    TracePrint("***ERROR*** No label allocated: all label ids %d..%d are in use", kFirstLabelId, kLastLabelId);
    return kNoLabel;
  }
  // Continues after the id just used, even when it came from the restart at the low end: taking
  // 10007 there makes the next search begin at 10008.
  m_nextLabelId = id + 1;
  FillNewRecord(slot, id, category, systemIndex, kind, number);
  tagLabelInfo& record = m_records[slot];
  // FillNewRecord zeroed the record, but 0 does not mean unset in these client fields, so they get
  // their explicit none values.
  if (kind == kKindClient) {
    record.selectorAssignmentsTemplate = kNoLabel;
    record.audioSettingsTemplate = kNoLabel;
    record.clientOptionsTemplate = kNoLabel;
    record.associatedFourwire = kNoLabel;
    record.rtsAlphaFunctionIndex = kNoRtsAlphaIndex;
    record.rtsAlphaFunctionType = kNoRtsAlphaType;
  }
  if (kind != kNotPlaced) RegisterLabel(category, systemIndex, kind, number, id);
  return static_cast<std::int16_t>(id);
}

// Returns a slot, not an id, so 0 is a success and callers must test for a negative result.
int CLabelRegistry::CreateLabelWithId(int category, int systemIndex, int kind, int number, int labelId) {
  if (!IsLabelIdInRange(labelId) || !IsPlaceable(category, systemIndex, kind, number)) {
    TracePrint("***ERROR*** Label ID %d (category %d, system %d, kind %d, number %d) refused: outside the tables",
               labelId, category, systemIndex, kind, number);
    return -1;
  }
  if (const int used = SlotOfId(labelId); used >= 0) {
    TracePrint("Label ID %d already allocated to Label List Index %d", labelId, used);
    return -1;
  }
  int slot = FindFreeSlotBelowCount();
  if (slot < 0 && m_recordCount < kMaxLabels) slot = m_recordCount;
  if (slot < 0) {
    TracePrint("***ERROR*** Label ID %d refused: all %d label records are in use", labelId, kMaxLabels);
    return -1;
  }
  FillNewRecord(slot, labelId, category, systemIndex, kind, number);
  RaiseLocalKindCount(category, systemIndex, kind);
  // Keeps the counter above ids chosen by the caller: creating 10050 while it stands at 10010
  // moves it to 10051, and the ids skipped are used only after the counter runs out.
  if (labelId >= m_nextLabelId) m_nextLabelId = labelId + 1;
  if (kind != kNotPlaced) RegisterLabel(category, systemIndex, kind, number, labelId);
  return slot;
}

bool CLabelRegistry::StoreReceivedLabelRecord(int label, const void* block, std::size_t size) {
  if (!IsBlockAcceptable("Label record", block, size, sizeof(tagLabelInfo))) return false;
  if (!IsLabelIdInRange(label) || size < kLabelIdentityBytes) {
    TracePrint("***ERROR*** Label record of %zu bytes for label %d refused", size, label);
    return false;
  }
  // Copying into a zeroed local record first lets a short block be read as a full record; fields
  // it does not reach read as 0.
  tagLabelInfo incoming;
  std::memset(&incoming, 0, sizeof incoming);
  std::memcpy(&incoming, block, size);
  // The id inside the block must match the label asked for, otherwise the final copy would put a
  // foreign id into this slot and break the id table.
  if (incoming.labelId != label) {
    TracePrint("***ERROR*** Label record for label %d refused: it carries id %d", label, incoming.labelId);
    return false;
  }
  const tagLabelInfo* existing = FindRecord(label);
  if (!existing) {
    if (CreateLabelWithId(incoming.systemType, incoming.systemIndex, incoming.labelCategory, incoming.labelIndex,
                          label) < 0) {
      return false;
    }
  } else if (!SameIdentity(incoming, *existing)) {
    // Lookups by identity must find the label where it now is, and nothing where it was.
    if (!ChangeIdentity(label, incoming.systemType, incoming.systemIndex, incoming.labelCategory,
                        incoming.labelIndex)) {
      return false;
    }
  }
  // The record is looked up again because it may have just been created. Only the received bytes
  // are copied, so with a shorter block the tail of a present record keeps its values.
  std::memcpy(FindRecord(label), &incoming, size);
  return true;
}

bool CLabelRegistry::AddPlaceholderLabel(int labelId) {
  if (!IsLabelIdInRange(labelId)) {
    TracePrint("***ERROR*** Label ID %d refused: outside %d..%d", labelId, kFirstLabelId, kLastLabelId);
    return false;
  }
  if (const int used = SlotOfId(labelId); used >= 0) {
    TracePrint("Label ID %d already allocated to Label List Index %d", labelId, used);
    return false;
  }
  const int slot = FindNewSlot();
  if (slot < 0) {
    TracePrint("***ERROR*** Label ID %d refused: all %d label records are in use", labelId, kMaxLabels);
    return false;
  }
  // The unplaced kind keeps the label out of the index and the counts until it is given an
  // identity.
  FillNewRecord(slot, labelId, kNotPlaced, kNotPlaced, kNotPlaced, -1);
  // Only a counter below the id moves; one equal to it stays, so the next
  // allocation meets the placeholder and skips it.
  if (m_nextLabelId < labelId) m_nextLabelId = labelId + 1;
  return true;
}

// Accepts -1 as well as valid ids, since -1 is how an entry is cleared. The record itself is not
// touched, so callers keep the two in step.
bool CLabelRegistry::RegisterLabel(int category, int systemIndex, int kind, int number, int labelId) {
  if (labelId != kNoLabel && !IsLabelIdInRange(labelId)) return false;
  return m_index.Register(category, systemIndex, kind, number, static_cast<std::int16_t>(labelId));
}

bool CLabelRegistry::ChangeIdentity(int label, int category, int systemIndex, int kind, int number) {
  const int slot = GetListIndex(label);
  if (slot < 0) return false;
  if (!IsPlaceable(category, systemIndex, kind, number)) {
    TracePrint("***ERROR*** Label ID %d not moved to category %d, system %d, kind %d, number %d: outside the tables",
               m_records[slot].labelId, category, systemIndex, kind, number);
    return false;
  }
  tagLabelInfo& record = m_records[slot];
  const int id = record.labelId;
  // Only this label's own entry goes: a duplicate identity keeps the other label's.
  if (m_index.Find(record.systemType, record.systemIndex, record.labelCategory, record.labelIndex) == id) {
    RegisterLabel(record.systemType, record.systemIndex, record.labelCategory, record.labelIndex, kNoLabel);
  }
  LowerLocalKindCount(record.systemType, record.systemIndex, record.labelCategory);
  record.systemType = static_cast<std::uint8_t>(category);
  record.systemIndex = static_cast<std::uint8_t>(systemIndex);
  record.labelCategory = static_cast<std::uint8_t>(kind);
  record.labelIndex = static_cast<std::int16_t>(number);
  RaiseLocalKindCount(category, systemIndex, kind);
  if (kind != kNotPlaced) RegisterLabel(category, systemIndex, kind, number, id);
  return true;
}

// Takes the first gap: with numbers 0, 1 and 3 in use the new label gets 2. If AllocateLabel then
// fails, no higher number is tried.
std::int16_t CLabelRegistry::CreateLocalLabel(int kind) {
  if (!IsLocalTableKind(kind)) return kNoLabel;
  const int capacity = CLabelIndexTables::Capacity(kSystemLocal, kind);
  for (int number = 0; number < capacity; ++number) {
    if (m_index.Find(kSystemLocal, 0, kind, number) != kNoLabel) continue;
    const std::int16_t id = AllocateLabel(kSystemLocal, 0, kind, number);
    if (id != kNoLabel) ++m_localKindCounts[kind];
    return id;
  }
  return kNoLabel;
}

bool CLabelRegistry::DeleteLabel(int label) {
  const int slot = GetListIndex(label);
  if (slot < 0) return false;
  tagLabelInfo& record = m_records[slot];
  // The argument may be a client index, so the real id is taken from the record. Id and identity
  // are copied out now because the record is wiped before the hook needs them.
  const int id = record.labelId;
  LabelIdentity identity;
  GetLabelIdentity(id, identity);
  if (identity.category == kSystemLocal && identity.systemIndex == 0 && IsLocalTableKind(identity.kind)) {
    LowerLocalKindCount(identity.category, identity.systemIndex, identity.kind);
    TracePrint("# of Clients: %d, # of PLs: %d, # of Fixed Groups: %d", m_localKindCounts[0], m_localKindCounts[1],
               m_localKindCounts[2]);
  }
  // Only this label's own entry is removed: a duplicate identity keeps the other label's.
  if (m_index.Find(identity.category, identity.systemIndex, identity.kind, identity.number) == id) {
    RegisterLabel(identity.category, identity.systemIndex, identity.kind, identity.number, kNoLabel);
  }
  std::memset(&record, 0, sizeof record);
  record.labelId = kNoLabel;
  // Lowers the hint to a slot freed in front of it, which keeps the rule that no slot below the
  // hint is free. The record count does not shrink.
  m_freeSlotHint = std::min(m_freeSlotHint, slot);
  // A deleted id must never resolve to a later label that reuses the slot.
  m_idTable[id - kFirstLabelId] = kNoLabel;
  // Comes last, so an override already sees the label gone from the records, the id table and the
  // index.
  OnLabelDeleted(static_cast<std::int16_t>(id), identity);
  return true;
}

std::int16_t CLabelRegistry::GetLabelId(int category, int systemIndex, int kind, int number) const {
  return m_index.Find(category, systemIndex, kind, number);
}

std::int16_t CLabelRegistry::ResolveLabelId(int label) const {
  const int slot = GetListIndex(label);
  return slot < 0 ? kNoLabel : m_records[slot].labelId;
}

// Label 5 is first looked up as local client 5; if that gives id 10012, the id table supplies the
// slot. An unknown client gives -1, which SlotOfId turns into not found. The record must also
// carry the id, so a stale table entry is not followed.
int CLabelRegistry::GetListIndex(int label) const {
  int id = label;
  if (label >= 0 && label < kFirstLabelId) id = GetLabelId(kSystemLocal, 0, kKindClient, label);
  const int slot = SlotOfId(id);
  if (slot < 0 || slot >= m_recordCount || m_records[slot].labelId != id) return -1;
  return slot;
}

const tagLabelInfo* CLabelRegistry::FindRecord(int label) const {
  const int slot = GetListIndex(label);
  return slot < 0 ? nullptr : &m_records[slot];
}

// The pointer refers to the slot, not the label: once the label is deleted, the same address may
// hold a free record or another label.
tagLabelInfo* CLabelRegistry::FindRecord(int label) {
  const int slot = GetListIndex(label);
  return slot < 0 ? nullptr : &m_records[slot];
}

const tagLabelInfo* CLabelRegistry::GetLabelRecord(int label) const { return FindRecord(label); }

// Free slots are returned too, so a caller walking the slots has to check labelId for -1.
const tagLabelInfo* CLabelRegistry::RecordAtSlot(int slot) const {
  return (slot >= 0 && slot < m_recordCount) ? &m_records[slot] : nullptr;
}

bool CLabelRegistry::IsLocalLabel(int label) const {
  const tagLabelInfo* record = FindRecord(label);
  return record && record->systemType == kSystemLocal && record->systemIndex == 0;
}

bool CLabelRegistry::IsLabelKind(int label, int kind) const {
  const tagLabelInfo* record = FindRecord(label);
  return record && record->labelCategory == kind;
}

int CLabelRegistry::GetHighestLocalNumber(int kind) const { return m_index.Highest(kSystemLocal, 0, kind); }

int CLabelRegistry::LocalKindCount(int kind) const {
  return IsLocalTableKind(kind) ? m_localKindCounts[kind] : 0;
}

// On failure the output is left as it was, so a caller that ignores the result sees whatever it
// held before.
bool CLabelRegistry::GetLabelIdentity(int label, LabelIdentity& identity) const {
  const tagLabelInfo* record = FindRecord(label);
  if (!record) return false;
  identity.category = record->systemType;
  identity.systemIndex = record->systemIndex;
  identity.kind = record->labelCategory;
  identity.number = record->labelIndex;
  identity.clientType = record->labelType;
  return true;
}

// Holds no state between calls: the position is read from the current label's identity, which
// replaces the arguments passed in. After a client with number 4 the search resumes at 5. If the
// current label was deleted in between, the iteration ends, so fetch the next label before
// deleting one.
std::int16_t CLabelRegistry::GetNextLabel(std::int16_t& label, int category, int systemIndex, int kind,
                                          bool walk) const {
  int from = 0;
  if (label != kNoLabel) {
    LabelIdentity identity;
    const bool found = GetLabelIdentity(label, identity);
    label = kNoLabel;
    if (!found) return kNoLabel;
    category = identity.category;
    systemIndex = identity.systemIndex;
    kind = identity.kind;
    from = identity.number + 1;
  }
  // A local kind above 2 (and anything outside the tables) ends the scan.
  if (!CLabelIndexTables::HasTable(category, systemIndex, kind)) return kNoLabel;
  for (;;) {
    // Systems not in use are passed over without searching their tables.
    if (m_index.IsSystemInUse(category, systemIndex)) {
      const std::int16_t id = m_index.FindFrom(category, systemIndex, kind, from);
      if (id != kNoLabel) {
        label = id;
        return id;
      }
    }
    if (!walk) return kNoLabel;
    // The start number applies only to the table the scan began in; later tables are searched from
    // 0. Kind advances fastest, then system index, then category, each returning to 0 when the
    // next one moves on.
    from = 0;
    if (++kind < CLabelIndexTables::KindCount(category)) continue;
    kind = 0;
    if (++systemIndex < CLabelIndexTables::SystemCount(category)) continue;
    systemIndex = 0;
    if (++category > kSystemDelec) return kNoLabel;
  }
}

}  // namespace orun
