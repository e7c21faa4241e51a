/*
 * Checks that taking bits walks a set upwards from a start index, clears each bit it returns and
 * ends with -1, while the set it was copied from stays intact.
 */
#include "client/CPanelBitSets.h"

#include <gtest/gtest.h>

#include <vector>

namespace orun {
namespace {

TEST(PanelBitSets, TakesSetBitsInOrderAndClearsThem) {
  CPanelBitSets sets;
  for (int bit : {0, 7, 19999}) sets.SetBit(PanelBitSet::Talk, bit);
  sets.Copy(PanelBitSet::Talk, PanelBitSet::TalkRestore);

  std::vector<int> taken;
  // A negative start counts as 0; bit + 1 continues behind the last hit.
  for (int bit = sets.TakeNextSetBit(PanelBitSet::TalkRestore, -5); bit >= 0;
       bit = sets.TakeNextSetBit(PanelBitSet::TalkRestore, bit + 1)) {
    taken.push_back(bit);
  }
  EXPECT_EQ(taken, (std::vector<int>{0, 7, 19999}));
  EXPECT_EQ(sets.TakeNextSetBit(PanelBitSet::TalkRestore, 0), -1);
  EXPECT_EQ(sets.TakeNextSetBit(PanelBitSet::Talk, 20000), -1);
  EXPECT_EQ(sets.TakeNextSetBit(PanelBitSet::Talk, 8), 19999);
  EXPECT_TRUE(sets.TestBit(PanelBitSet::Talk, 7));  // the copy's source keeps its bits
}

}  // namespace
}  // namespace orun
