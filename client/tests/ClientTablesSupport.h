/*
 * Builds label records and selector blocks as raw records, ready to be passed to the client
 * tables' setters. Both helpers clear the whole structure first, so fields they do not set are
 * zero and not leftover stack bytes.
 */
#pragma once
// Records as the server sends them, for the client tables' tests.
#include <cstring>
#include <vector>

#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"

namespace orun::test {

inline tagLabelInfo LabelRecord(int id, int category, int systemIndex, int kind, int number, int clientType = 0) {
  tagLabelInfo r;
  std::memset(&r, 0, sizeof r);
  r.labelId = static_cast<std::int16_t>(id);
  r.systemType = static_cast<std::uint8_t>(category);
  r.systemIndex = static_cast<std::uint8_t>(systemIndex);
  r.labelCategory = static_cast<std::uint8_t>(kind);
  r.labelIndex = static_cast<std::int16_t>(number);
  r.labelType = static_cast<std::uint8_t>(clientType);
  return r;
}

struct SelectorKey {
  std::int16_t labelId;
  std::uint8_t type;
};

// A selector block holding the given keys; only its used size travels.
inline std::vector<std::uint8_t> SelectorBlockBytes(const std::vector<SelectorKey>& keys, std::int16_t perRow = 10) {
  tagSelectorAssignments block;
  std::memset(&block, 0, sizeof block);
  block.selectorsPerRow = perRow;
  block.activationLabel = -1;
  // The count has to be set before the used size is taken below, since that size depends on it.
  // The number of keys must not exceed what the entries array holds.
  block.selectorCount = static_cast<std::int16_t>(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    block.entries[i].labelId = keys[i].labelId;
    block.entries[i].type = keys[i].type;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
  // Copies the used bytes into the returned vector, so nothing refers to the local block after the
  // return.
  return {bytes, bytes + SelectorAssignmentsUsedSize(block)};
}

}  // namespace orun::test
