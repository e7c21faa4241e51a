/*
 * Keeps names and references in two parallel arrays filled from the front, so an index below
 * m_count is valid in both. Add hands out the index that SetMoniker, Name and Moniker then take;
 * releasing the list makes earlier indices invalid.
 */
#include "audio/CFilterList.h"

#include "common/log/Trace.h"

namespace orun {
namespace {

// Name and Moniker return by reference, so their out-of-range result must outlive the call.
const std::string kNone;

bool Holds(int index, int count) { return index >= 0 && index < count; }

}  // namespace

int CFilterList::Add(const std::string& name) {
  if (m_count == kCapacity) {
    TracePrint("CFilterList overflow!\n");
    return -1;
  }
  m_names[static_cast<std::size_t>(m_count)] = name;
  m_references[static_cast<std::size_t>(m_count)].clear();
  return m_count++;
}

void CFilterList::SetMoniker(int index, EndpointReference reference) {
  if (Holds(index, m_count)) m_references[static_cast<std::size_t>(index)] = std::move(reference);
}

// Add accepts repeated names; passing the last result plus one finds the next.
int CFilterList::Find(int start, const std::string& name) const {
  for (int i = start < 0 ? 0 : start; i < m_count; ++i) {
    if (m_names[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

const std::string& CFilterList::Name(int index) const {
  return Holds(index, m_count) ? m_names[static_cast<std::size_t>(index)] : kNone;
}

const EndpointReference& CFilterList::Moniker(int index) const {
  return Holds(index, m_count) ? m_references[static_cast<std::size_t>(index)] : kNone;
}

void ReleaseFilterList(CFilterList& list) {
  for (int i = 0; i < list.m_count; ++i) {
    list.m_references[static_cast<std::size_t>(i)].clear();
    list.m_names[static_cast<std::size_t>(i)].clear();
  }
  list.m_count = 0;
}

}  // namespace orun
