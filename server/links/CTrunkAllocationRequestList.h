#pragma once
// The trunk allocation requests of local clients, in the order they were
// made, one item per (local index, remote label id).
//
// Threads: none of its own; its owner guards it (the trunking thread's
// mutex), so every call is made under that lock.
#include <cstdint>
#include <vector>

namespace orun {

struct tagTrunkAllocationRequestListItem {
  std::int16_t localIndex = -1;   // client index, or the party-line number the Trunk Master allocated
  std::int16_t remoteLabel = -1;  // label id of the remote function
  std::uint8_t talk = 0;
  std::uint8_t listen = 0;
  std::uint8_t state = 255;       // 255 none, 1 requested, 2 busy, 3 allocated
  std::int16_t portIndex = -1;    // trunk port of the allocation; -1 until allocated
  std::uint16_t trunkNumber = 0;  // 0 until allocated
};

enum : std::uint8_t {
  kTrunkRequestRequested = 1,
  kTrunkRequestBusy = 2,
  kTrunkRequestAllocated = 3,
  kTrunkRequestNone = 255,
};

class CTrunkAllocationRequestList {
 public:
  using Item = tagTrunkAllocationRequestListItem;

  // Copies the item; when missing, item holds the defaults and false is returned.
  bool Find(int localIndex, int remoteLabel, Item& item) const;
  // Replaces the item of that key or appends it at the end.
  void Set(int localIndex, int remoteLabel, const Item& item);
  void Remove(int localIndex, int remoteLabel);
  // In list order: start with position -1; false after the last item.
  bool GetNext(int& position, Item& item) const;
  int Count() const { return static_cast<int>(m_items.size()); }

 private:
  int IndexOf(int localIndex, int remoteLabel) const;

  std::vector<Item> m_items;
};

}  // namespace orun
