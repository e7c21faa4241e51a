/*
 * Maps references to label ids and keeps its own copy of each text, because the map's keys are
 * only views.
 */
#include "server/config/CLabelReferenceTable.h"

namespace orun {

bool CLabelReferenceTable::Add(std::u16string_view reference, std::int16_t labelId) {
  if (m_ids.find(reference) != m_ids.end()) return false;
  // The key must view this copy: growing a deque at its end never moves its elements, so earlier
  // keys stay valid.
  const std::u16string& name = m_names.emplace_back(reference);
  m_ids.emplace(name, labelId);
  return true;
}

std::int16_t CLabelReferenceTable::Find(std::u16string_view reference) const {
  const auto it = m_ids.find(reference);
  return it == m_ids.end() ? std::int16_t{-1} : it->second;
}

}  // namespace orun
