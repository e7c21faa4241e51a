#pragma once
// Due times of numbered entries (0, 1, 2 ...), the earliest first: a binary
// heap that knows where each entry sits, so an entry's time can be moved or
// taken out without a search. Memory grows with the highest entry number
// seen and is kept; setting and removing allocate nothing after that.
//
// Threads: one owner.
#include <cstdint>
#include <vector>

namespace orun {

class CDeadlineHeap {
 public:
  bool IsEmpty() const { return m_heap.empty(); }
  std::size_t Size() const { return m_heap.size(); }
  // Sets (or moves) entry's due time.
  void Set(std::uint32_t entry, std::uint64_t due);
  // Takes entry out; nothing when it has no due time.
  void Remove(std::uint32_t entry);
  bool Contains(std::uint32_t entry) const { return entry < m_position.size() && m_position[entry] != kAbsent; }
  // The earliest entry and its due time; only when not empty.
  std::uint32_t Earliest() const { return m_heap.front().entry; }
  std::uint64_t EarliestDue() const { return m_heap.front().due; }

 private:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
  struct Slot {
    std::uint64_t due;
    std::uint32_t entry;
  };

  void Place(std::size_t index, const Slot& slot);
  void SiftUp(std::size_t index);
  void SiftDown(std::size_t index);

  std::vector<Slot> m_heap;
  std::vector<std::uint32_t> m_position;  // by entry: index in m_heap or kAbsent
};

}  // namespace orun
