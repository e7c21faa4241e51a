#pragma once
// What a configuration's labels are, label by label: a hash of each label's
// record with its selector name, so that two configurations of a pair (or
// one and the state it was last in step with its partner) are compared by
// label, and a whole configuration that replaces one holding edits the
// partner never received names the edits it drops.
//
// Threads: any; DigestOf(config) is called with the store's read lock held.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/failover/CFailoverTransferBuffer.h"

namespace orun {

class CConfigurationData;

struct LabelDigestEntry {
  std::uint64_t hash = 0;  // FNV-1a of the 300-byte record
  std::string name;        // SELECTOR_NAME, UTF-8
};
using LabelDigest = std::map<std::int16_t, LabelDigestEntry>;

// The local client labels, as a full transfer carries them.
LabelDigest DigestOf(const CConfigurationData& config);
// The labels (2010 records) of a whole transfer.
LabelDigest DigestOf(const std::vector<CFailoverTransferBuffer::Record>& records);

enum class DroppedEdit : std::uint8_t { Added = 1, Changed = 2, Deleted = 3 };
struct DroppedLabel {
  DroppedEdit edit = DroppedEdit::Added;
  std::int16_t labelId = 0;
  std::string name;      // the label's name here (Deleted: as it was in step)
  std::string keptName;  // the kept configuration's label of that id; empty when it has none
};

// The edits of own that the kept configuration drops when it replaces own:
// with base (own as it was last in step with the partner), the labels added,
// changed or deleted here since and not alike in the kept one; without a
// base (not known since a restart, or another configuration altogether),
// every label of own that the kept one lacks (Added) or holds otherwise
// (Changed). In label id order.
std::vector<DroppedLabel> DroppedLabels(const LabelDigest* base, const LabelDigest& own, const LabelDigest& kept);

// "added", "changed", "deleted".
const char* DroppedEditName(DroppedEdit edit);

}  // namespace orun
