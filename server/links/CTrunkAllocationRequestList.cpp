/*
 * Stores the requests in a vector searched linearly by its two-part key, handing items in and out
 * as copies, so changing a found item has no effect until it is passed back to Set.
 */
#include "server/links/CTrunkAllocationRequestList.h"

namespace orun {

int CTrunkAllocationRequestList::IndexOf(int localIndex, int remoteLabel) const {
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].localIndex == localIndex && m_items[i].remoteLabel == remoteLabel) return static_cast<int>(i);
  return -1;
}

bool CTrunkAllocationRequestList::Find(int localIndex, int remoteLabel, Item& item) const {
  const int i = IndexOf(localIndex, remoteLabel);
  if (i < 0) {
    // A missing item still comes back with its key filled in and state 255, ready to be edited and
    // stored.
    item = Item{};
    item.localIndex = static_cast<std::int16_t>(localIndex);
    item.remoteLabel = static_cast<std::int16_t>(remoteLabel);
    return false;
  }
  item = m_items[static_cast<std::size_t>(i)];
  return true;
}

void CTrunkAllocationRequestList::Set(int localIndex, int remoteLabel, const Item& item) {
  Item stored = item;
  stored.localIndex = static_cast<std::int16_t>(localIndex);  // the key is the arguments'
  stored.remoteLabel = static_cast<std::int16_t>(remoteLabel);
  const int i = IndexOf(localIndex, remoteLabel);
  if (i < 0) m_items.push_back(stored);
  else m_items[static_cast<std::size_t>(i)] = stored;
}

void CTrunkAllocationRequestList::Remove(int localIndex, int remoteLabel) {
  const int i = IndexOf(localIndex, remoteLabel);
  // Later items move down one place. A GetNext walk that removes the item at position 2 must step
  // back to 1, or it skips the item that moved into 2.
  if (i >= 0) m_items.erase(m_items.begin() + i);
}

bool CTrunkAllocationRequestList::GetNext(int& position, Item& item) const {
  const int next = position < 0 ? 0 : position + 1;
  if (next >= static_cast<int>(m_items.size())) return false;
  position = next;
  item = m_items[static_cast<std::size_t>(next)];
  return true;
}

}  // namespace orun
