/*
 * Checks inserting, removing and finding entries in the selector block of a client, or in the
 * default block under index -1. Entries stay packed: an insert shifts later ones up, a removal
 * shifts them down and clears the freed place. Position is passed by reference to inserts and
 * repeated searches, where -1 means append or start at the front, and a success writes the place
 * back. Block reads the live data, so it shows each edit at once.
 */
#include "server/config/CSelectorEditor.h"

#include <gtest/gtest.h>

#include "server/config/tests/EditingFixture.h"

namespace orun {
namespace {

class SelectorEditorTest : public test::CEditingTest {
 protected:
  CSelectorEditor m_editor{m_config};
  const tagSelectorAssignments& Block(int index) { return *m_config.SelectorAssignments().Get(index); }
  // Entry i of an empty block gets label id 10000 + i, by which the tests recognise shifted
  // entries. A failed ASSERT leaves only this helper, not the test that called it.
  void Fill(int index, int count) {
    for (int i = 0; i < count; ++i) {
      int position = -1;
      ASSERT_TRUE(m_editor.InsertSelectorAssignment(index, position, 10000 + i, kSelectorTalkListen));
    }
  }
};

TEST_F(SelectorEditorTest, InsertAppendsOrShiftsAndReportsWhereTheEntryWent) {
  AddClient(1, 10);
  Fill(1, 4);
  ForgetChanges();
  int position = -1;
  ASSERT_TRUE(m_editor.InsertSelectorAssignment(1, position, 12000, kSelectorListen));
  EXPECT_EQ(position, 4);
  EXPECT_EQ(Block(1).selectorCount, 5);
  position = 1;
  ASSERT_TRUE(m_editor.InsertSelectorAssignment(1, position, 12001, kSelectorTalk));
  EXPECT_EQ(position, 1);
  // The block held 10000 to 10003 and 12000; inserting at 1 moves 10001 to place 2 and 12000 from
  // place 4 to 5.
  EXPECT_EQ(Block(1).entries[1].labelId, 12001);
  EXPECT_EQ(Block(1).entries[2].labelId, 10001);
  EXPECT_EQ(Block(1).entries[5].labelId, 12000);
  EXPECT_EQ(Block(1).entries[1].flags, 0);
  EXPECT_TRUE(Took(ChangeItem::SelectorAssignments, 1));
  EXPECT_TRUE(Took(ChangeItem::SomeSelectorAssignments, -1));
  EXPECT_TRUE(Flag(ClientFlag::Selectors, 1));
  EXPECT_EQ(Tracker().SaveSchedule().SaveDeadlineMs(), 11000u);

  for (int badLabel : {9999, 30000, -2}) {
    position = -1;
    EXPECT_FALSE(m_editor.InsertSelectorAssignment(1, position, badLabel, kSelectorTalk));
    EXPECT_EQ(position, -1);
  }
  position = -1;
  EXPECT_FALSE(m_editor.InsertSelectorAssignment(kMaxClients, position, 10000, kSelectorTalk));
  position = -1;
  EXPECT_TRUE(m_editor.InsertSelectorAssignment(1, position, kNoLabel, kLayoutRowBreak)) << "layout entries have no label";
  EXPECT_EQ(Block(1).selectorCount, 7);
}

TEST_F(SelectorEditorTest, ABlockHoldsExactly1100Entries) {
  AddClient(2, 10);
  Fill(2, kMaxSelectors - 1);
  int position = 0;
  ASSERT_TRUE(m_editor.InsertSelectorAssignment(2, position, 29999, kSelectorTalk));
  EXPECT_EQ(position, 0);
  EXPECT_EQ(Block(2).selectorCount, kMaxSelectors);
  // Fill wrote 10000 to 11098 into places 0 to 1098; the insert at 0 pushed the last of them to
  // place 1099.
  EXPECT_EQ(Block(2).entries[kMaxSelectors - 1].labelId, 10000 + kMaxSelectors - 2);
  ForgetChanges();

  const tagSelectorAssignment last = Block(2).entries[kMaxSelectors - 1];
  position = -1;
  // A full block does not make the call fail: it returns true, and the untouched position of -1
  // tells the caller that nothing was inserted.
  ASSERT_TRUE(m_editor.InsertSelectorAssignment(2, position, 20000, kSelectorTalk));
  EXPECT_EQ(position, -1) << "full";
  EXPECT_EQ(Block(2).selectorCount, kMaxSelectors);
  EXPECT_EQ(Block(2).entries[kMaxSelectors - 1].labelId, last.labelId);
  EXPECT_TRUE(Flag(ClientFlag::Selectors, 2)) << "the client is sent its block again";

  // Removing the last entry and then 29999 at the front leaves 1098 entries, so place 1098 is the
  // first unused one and no longer a valid position.
  ASSERT_TRUE(m_editor.RemoveSelectorAssignment(2, kMaxSelectors - 1));
  ASSERT_TRUE(m_editor.RemoveSelectorAssignment(2, 0));
  EXPECT_EQ(Block(2).selectorCount, kMaxSelectors - 2);
  EXPECT_EQ(Block(2).entries[0].labelId, 10000);
  EXPECT_EQ(Block(2).entries[kMaxSelectors - 2].labelId, 0) << "freed entry cleared";
  EXPECT_FALSE(m_editor.RemoveSelectorAssignment(2, kMaxSelectors - 2)) << "not below the count";
  EXPECT_FALSE(m_editor.RemoveSelectorAssignment(2, -1));
}

TEST_F(SelectorEditorTest, RemoveShiftsDownAndTheDefaultBlockIsNotMarked) {
  AddClient(3, 10);
  Fill(3, 3);
  Fill(-1, 3);
  ForgetChanges();
  ASSERT_TRUE(m_editor.RemoveSelectorAssignment(3, 0));
  EXPECT_EQ(Block(3).entries[0].labelId, 10001);
  EXPECT_EQ(Block(3).entries[1].labelId, 10002);
  EXPECT_EQ(Block(3).entries[2].labelId, 0);
  EXPECT_EQ(Block(3).selectorCount, 2);
  ASSERT_TRUE(m_editor.RemoveSelectorAssignment(-1, 1));
  EXPECT_EQ(Block(-1).selectorCount, 2);
  EXPECT_FALSE(Took(ChangeItem::SelectorAssignments, -1));
  EXPECT_TRUE(Tracker().SaveSchedule().IsSavePending());
}

TEST_F(SelectorEditorTest, SearchesMatchTheTypeAsAMask) {
  AddClient(4, 10);
  // The first pair is spelled out because the element type of the list is deduced from it.
  for (auto [label, type] : {std::pair{10001, kSelectorListen}, {10002, kSelectorTalk}, {10001, kSelectorTalkListen},
                             {10001, kSelectorTalk}}) {
    int position = -1;
    ASSERT_TRUE(m_editor.InsertSelectorAssignment(4, position, label, type));
  }
  // Talk is 1, listen is 2 and both together are 3, so the entry at 0 shares no bit with talk and
  // the first match is at 2.
  EXPECT_EQ(m_editor.FindSelectorPosition(4, 10001, kSelectorTalk), 2);
  EXPECT_EQ(m_editor.FindSelectorPosition(4, 10001, kSelectorListen), 0);
  EXPECT_EQ(m_editor.FindSelectorPosition(4, 10003, 0xFF), -1);
  EXPECT_EQ(m_editor.FindSelectorPosition(kMaxClients, 10001, 0xFF), -1);

  int position = -1;
  std::uint8_t type = 0;
  std::vector<std::pair<int, int>> found;
  while (m_editor.FindNextSelectorForLabel(4, position, 10001, type)) {
    found.emplace_back(position, type);
    // The call put the found type into the filter; 0 makes the next search accept all types again.
    type = 0;
  }
  EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {3, 1}}));
  EXPECT_EQ(position, -1);
  position = 0;
  type = kSelectorTalk;
  ASSERT_TRUE(m_editor.FindNextSelectorForLabel(4, position, 10001, type));
  EXPECT_EQ(position, 2);
  EXPECT_EQ(type, kSelectorTalkListen) << "replaced by the entry's type";
}

}  // namespace
}  // namespace orun
