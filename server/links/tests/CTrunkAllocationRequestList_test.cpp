// The request list keeps one item per (local, remote label) in the order
// the requests were first made.
#include "server/links/CTrunkAllocationRequestList.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

// Starts at -1, before the first item; GetNext moves the position on and returns false at the end,
// so an empty list gives no keys.
std::vector<std::pair<int, int>> Keys(const CTrunkAllocationRequestList& list) {
  std::vector<std::pair<int, int>> keys;
  CTrunkAllocationRequestList::Item item;
  for (int at = -1; list.GetNext(at, item);) keys.emplace_back(item.localIndex, item.remoteLabel);
  return keys;
}

TEST(TrunkAllocationRequestList, KeepsOneItemPerPairInRequestOrder) {
  CTrunkAllocationRequestList list;
  CTrunkAllocationRequestList::Item item;
  // After a miss the item holds the values checked next: no state, port -1 and trunk 0.
  EXPECT_FALSE(list.Find(3, 10020, item));
  EXPECT_EQ(item.state, kTrunkRequestNone);
  EXPECT_EQ(item.portIndex, -1);
  EXPECT_EQ(item.trunkNumber, 0);
  EXPECT_EQ(item.talk + item.listen, 0);

  item.talk = 1;
  item.state = kTrunkRequestRequested;
  list.Set(3, 10020, item);
  // One item is stored under three pairs. Keys() reads localIndex and remoteLabel back from the
  // stored items, so Set has to fill them from its arguments.
  list.Set(4, 10020, item);
  list.Set(3, 10021, item);
  item.listen = 1;
  item.state = kTrunkRequestAllocated;
  item.trunkNumber = 12;
  list.Set(3, 10020, item);  // replaced in place
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{{3, 10020}, {4, 10020}, {3, 10021}}));
  ASSERT_TRUE(list.Find(3, 10020, item));
  EXPECT_EQ(item.listen, 1);
  EXPECT_EQ(item.trunkNumber, 12);

  list.Remove(4, 10020);
  list.Remove(9, 10020);  // not there: nothing
  EXPECT_EQ(Keys(list), (std::vector<std::pair<int, int>>{{3, 10020}, {3, 10021}}));
  list.Remove(3, 10020);
  list.Remove(3, 10021);
  int at = -1;
  EXPECT_FALSE(list.GetNext(at, item));
}

}  // namespace
}  // namespace orun
