#pragma once
// The label records and the two ways of naming a label: its label id
// (10000..29999, handed out from a counter and never derived from the slot)
// and its identity (system category, system index, kind, number).
//
//   label id --id table[id - 10000]--> record slot --record--> identity
//   identity --index tables--> label id
//
// Wherever a label is taken, a value 0..9999 is the index of a local client
// of system 0 (translated through the client table), -1 means none and any
// other value is not found. Every operation checks ids, slots, numbers and
// counts against the tables and fails cleanly instead of running past them.
//
// Threads: guarded by the configuration store's lock (contract at the top of
// CConfigurationData.h): changed under its edit lock, read under its read lock.
#include <cstddef>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"
#include "common/records/LabelRecord.h"
#include "common/base/ZeroedArray.h"
#include "common/records/CLabelIndexTables.h"

namespace orun {

struct LabelIdentity {
  std::uint8_t category = kNotPlaced;
  std::uint8_t systemIndex = kNotPlaced;
  std::uint8_t kind = kNotPlaced;
  std::int16_t number = -1;
  std::uint8_t clientType = 0;
};

class CLabelRegistry {
 public:
  CLabelRegistry();
  virtual ~CLabelRegistry();
  CLabelRegistry(const CLabelRegistry&) = delete;
  CLabelRegistry& operator=(const CLabelRegistry&) = delete;

  // Every record free, id table empty, counts 0, next label id 10000.
  void Reset();
  void ClearIndexTables();
  // Recomputes counts, the next label id, the id table and the index tables
  // from the records held (after a whole list was received).
  void RebuildIndexTables();
  // Stores a received block of `count` records and rebuilds. Refused (false,
  // list unchanged) unless count is 0..20000 and size is exactly count x 300.
  [[nodiscard]] bool SetLabelList(int count, const void* block, std::size_t size);

  // A new label with the next free id in the next slot; -1 when no slot or
  // no id is left or the identity lies outside the tables. Kind 255 leaves
  // the identity unregistered.
  std::int16_t AllocateLabel(int category, int systemIndex, int kind, int number);
  // A label with a given id in the first free slot; returns the slot, or -1
  // when the id is out of range or taken, no slot is left or the identity
  // lies outside the tables. The caller copies the record in.
  int CreateLabelWithId(int category, int systemIndex, int kind, int number, int labelId);
  // Stores a label record received from the server (at most 300 bytes,
  // holding at least the identity): label must be 10000..29999 and the record
  // must carry that id. A label not present is created with its id and
  // identity, a present one whose identity changed moves in the index, then
  // the bytes are copied over the record. Refused (false, traced, nothing
  // changed) otherwise, or when the identity lies outside the tables.
  bool StoreReceivedLabelRecord(int label, const void* block, std::size_t size);
  // A label whose identity is filled in later (file reading); false when the
  // id is out of range or taken or no slot is left.
  bool AddPlaceholderLabel(int labelId);
  // Writes labelId (-1 unregisters) into the identity's index entry.
  bool RegisterLabel(int category, int systemIndex, int kind, int number, int labelId);
  // Gives a present label a new identity: its old index entry goes (when it
  // still names this label), the new one is registered and the local kind
  // counts follow. False (nothing changed) when the label is not found or
  // the new identity lies outside the tables.
  bool ChangeIdentity(int label, int category, int systemIndex, int kind, int number);
  // A label at the lowest free number of a local kind (0 client, 1 party
  // line, 2 fixed group) of system 0; -1 when the kind is full or invalid.
  std::int16_t CreateLocalLabel(int kind);
  // Frees the label's record, its id and its index entry; false when not found.
  bool DeleteLabel(int label);

  // Lookups; -1 / false / nullptr when not found.
  std::int16_t GetLabelId(int category, int systemIndex, int kind, int number) const;
  int GetListIndex(int label) const;
  std::int16_t ResolveLabelId(int label) const;
  bool IsLocalLabel(int label) const;
  bool IsLabelKind(int label, int kind) const;
  int GetHighestLocalNumber(int kind) const;
  bool GetLabelIdentity(int label, LabelIdentity& identity) const;
  const tagLabelInfo* GetLabelRecord(int label) const;

  // Iteration. Start with label = -1; each call stores the next label in
  // `label` and returns it, -1 at the end. Without walk it stays in the
  // given (category, system, kind); with walk it goes on through every local
  // system, then RTS, then Delec.
  std::int16_t GetNextLabel(std::int16_t& label, int category, int systemIndex, int kind, bool walk) const;

  // Slots 0..RecordCount()-1 hold records (free ones have id -1); they are
  // sent and written as one block.
  int RecordCount() const { return m_recordCount; }
  const tagLabelInfo* Records() const { return m_records.get(); }
  const tagLabelInfo* RecordAtSlot(int slot) const;
  int LocalKindCount(int kind) const;
  int NextLabelId() const { return m_nextLabelId; }

 protected:
  tagLabelInfo* FindRecord(int label);
  const tagLabelInfo* FindRecord(int label) const;

  // Hooks for the configuration object; the plain list reports nothing.
  virtual void ScheduleSave(std::uint32_t delayMs) { (void)delayMs; }
  virtual void OnLabelChanged(std::int16_t labelId) { (void)labelId; }
  // Called after a label was removed, with the id and identity it had.
  virtual void OnLabelDeleted(std::int16_t labelId, const LabelIdentity& identity) {
    (void)labelId;
    (void)identity;
  }

 private:
  static bool IsPlaceable(int category, int systemIndex, int kind, int number);
  // Next slot for a new label: the record count while below capacity, else
  // the lowest free slot; -1 when every slot holds a label.
  int FindNewSlot() const;
  int FindFreeSlotBelowCount() const;
  // Next id from the counter, skipping ids in use; past the last id the
  // lowest free id. -1 when every id is in use.
  int TakeNextId() const;
  void FillNewRecord(int slot, int labelId, int category, int systemIndex, int kind, int number);
  void RaiseLocalKindCount(int category, int systemIndex, int kind);
  void LowerLocalKindCount(int category, int systemIndex, int kind);
  int SlotOfId(int labelId) const;

  int m_recordCount = 0;
  // No slot below this one is free: a burst of new labels takes the next
  // slot at once instead of scanning every slot before it.
  mutable int m_freeSlotHint = 0;
  ZeroedArray<tagLabelInfo> m_records;  // kMaxLabels; slots past the count are never read
  std::uint16_t m_localKindCounts[3] = {};
  int m_nextLabelId = kFirstLabelId;
  std::unique_ptr<std::int16_t[]> m_idTable;  // slot of id 10000 + i, -1 none
  CLabelIndexTables m_index;
};

}  // namespace orun
