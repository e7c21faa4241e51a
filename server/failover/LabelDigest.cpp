/*
 * Reduces labels to a map from label id to record hash and name, built from a configuration or
 * from transfer records, and compares up to three such maps to list the edits a replacement loses.
 * Both builders hash the same record layout, so their digests can be compared with each other.
 */
#include "server/failover/LabelDigest.h"

#include <cstring>

#include "common/net/MessageCatalogue.h"
#include "common/records/LabelRecord.h"
#include "server/config/CConfigurationData.h"
#include "server/config/LocalClients.h"

namespace orun {

namespace {

// Every byte of the record counts, also those after the end of a text, so two labels that read the
// same may still hash differently.
LabelDigestEntry EntryOf(const tagLabelInfo& record) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a offset basis
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return {hash, WideFieldToUtf8(record.selectorName)};
}

const LabelDigestEntry* Find(const LabelDigest& digest, std::int16_t id) {
  const auto it = digest.find(id);
  return it != digest.end() ? &it->second : nullptr;
}

// Null stands for a label that is absent: two absent ones are alike, an absent and a present one
// are not.
bool Alike(const LabelDigestEntry* a, const LabelDigestEntry* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->hash == b->hash;
}

}  // namespace

LabelDigest DigestOf(const CConfigurationData& config) {
  LabelDigest digest;
  std::int16_t label = kNoLabel;
  while (config.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != kNoLabel) {
    if (const tagLabelInfo* record = config.GetLabelRecord(label)) digest[label] = EntryOf(*record);
  }
  return digest;
}

LabelDigest DigestOf(const std::vector<CFailoverTransferBuffer::Record>& records) {
  LabelDigest digest;
  for (const CFailoverTransferBuffer::Record& record : records) {
    // The size test also guards the memcpy below, which reads exactly one whole record.
    if (record.id != Id(MessageId::CONFIGURATION_DATA_LABEL_LIST_UPDATE) || record.payload.size() != sizeof(tagLabelInfo))
      continue;
    tagLabelInfo label;
    std::memcpy(&label, record.payload.data(), sizeof label);
    // The parameter carries the label id as unsigned; the cast restores the signed id. If an id
    // repeats, the later record wins.
    digest[static_cast<std::int16_t>(record.parameter)] = EntryOf(label);
  }
  return digest;
}

// Example: base holds 1, 2 and 3; own has 1 untouched, 2 edited, 3 gone and 4 new; kept equals
// base. The first loop yields 2 Changed and 4 Added, the second 3 Deleted.
std::vector<DroppedLabel> DroppedLabels(const LabelDigest* base, const LabelDigest& own, const LabelDigest& kept) {
  std::map<std::int16_t, DroppedLabel> dropped;
  for (const auto& [id, entry] : own) {
    const LabelDigestEntry* was = base != nullptr ? Find(*base, id) : nullptr;
    const LabelDigestEntry* there = Find(kept, id);
    if (base != nullptr && Alike(was, &entry)) continue;  // not edited here
    if (Alike(&entry, there)) continue;                   // the kept one holds it alike
    // With a base, a label new here is Added even if the kept configuration uses its id for
    // another label; keptName then shows that other one.
    const bool added = base != nullptr ? was == nullptr : there == nullptr;
    dropped[id] = {added ? DroppedEdit::Added : DroppedEdit::Changed, id, entry.name,
                   there != nullptr ? there->name : std::string()};
  }
  if (base != nullptr) {
    for (const auto& [id, entry] : *base) {
      if (own.count(id) != 0) continue;
      const LabelDigestEntry* there = Find(kept, id);
      if (there == nullptr) continue;  // deleted on both sides
      dropped[id] = {DroppedEdit::Deleted, id, entry.name, there->name};
    }
  }
  std::vector<DroppedLabel> list;
  list.reserve(dropped.size());
  for (auto& [id, label] : dropped) list.push_back(std::move(label));
  return list;
}

const char* DroppedEditName(DroppedEdit edit) {
  switch (edit) {
    case DroppedEdit::Added: return "added";
    case DroppedEdit::Changed: return "changed";
    case DroppedEdit::Deleted: return "deleted";
  }
  // Reached by a value outside the enum, such as one cast from a message byte.
  return "?";
}

}  // namespace orun
