/*
 * Keeps a binary heap, smallest due time at the front, and a table from entry number to heap slot,
 * so Set and Remove reach an entry directly. Sifting moves slots through Place, which updates heap
 * and table together.
 */
#include "common/base/CDeadlineHeap.h"

namespace orun {

void CDeadlineHeap::Place(std::size_t index, const Slot& slot) {
  m_heap[index] = slot;
  m_position[slot.entry] = static_cast<std::uint32_t>(index);
}

void CDeadlineHeap::SiftUp(std::size_t index) {
  const Slot moving = m_heap[index];
  while (index > 0) {
    const std::size_t parent = (index - 1) / 2;
    if (m_heap[parent].due <= moving.due) break;
    Place(index, m_heap[parent]);
    index = parent;
  }
  // Needed even when nothing moved: this records the position of an entry Set has just appended.
  Place(index, moving);
}

void CDeadlineHeap::SiftDown(std::size_t index) {
  const Slot moving = m_heap[index];
  const std::size_t count = m_heap.size();
  for (;;) {
    // The children of slot 2 are 5 and 6; the smaller one must rise, or it would sit below a later
    // sibling.
    std::size_t child = 2 * index + 1;
    if (child >= count) break;
    if (child + 1 < count && m_heap[child + 1].due < m_heap[child].due) ++child;
    if (m_heap[child].due >= moving.due) break;
    Place(index, m_heap[child]);
    index = child;
  }
  Place(index, moving);
}

void CDeadlineHeap::Set(std::uint32_t entry, std::uint64_t due) {
  if (entry >= m_position.size()) m_position.resize(entry + 1, kAbsent);
  const std::uint32_t at = m_position[entry];
  if (at == kAbsent) {
    m_heap.push_back({due, entry});
    SiftUp(m_heap.size() - 1);
    return;
  }
  const std::uint64_t before = m_heap[at].due;
  m_heap[at].due = due;
  // An earlier time can only conflict with the parent, a later one only with the children.
  if (due < before)
    SiftUp(at);
  else
    SiftDown(at);
}

void CDeadlineHeap::Remove(std::uint32_t entry) {
  if (!Contains(entry)) return;
  const std::size_t at = m_position[entry];
  m_position[entry] = kAbsent;
  const Slot last = m_heap.back();
  m_heap.pop_back();
  // The entry held the last slot, so there is no gap to fill.
  if (at == m_heap.size()) return;
  Place(at, last);
  // The slot moved in may come from another branch, so it may belong higher or lower. The second
  // call looks its position up again because the first may have moved it.
  SiftUp(at);
  SiftDown(m_position[last.entry]);
}

}  // namespace orun
