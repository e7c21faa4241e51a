/*
 * Checks the session tables on their own, without sessions or links: online state, talk labels by
 * row and voice activity by label. A case builds fresh tables, changes them through their setters
 * and reads back both the state and the change marks, because setting a value that already holds
 * must leave no mark.
 */
#include "server/session/CSessionTables.h"

#include <gtest/gtest.h>

namespace orun {
namespace {

TEST(SessionTables, OnlineChangesRaiseTheFlagOnlyWhenTheyChangeSomething) {
  CSessionTables tables;
  EXPECT_TRUE(tables.SetOnline(5, true));
  // exchange(0) reads the flag and lowers it in one step, so the load below can only see 1 if the
  // repeated SetOnline raised it again.
  EXPECT_EQ(tables.OnlineChanged().exchange(0), 1);
  EXPECT_FALSE(tables.SetOnline(5, true));
  EXPECT_EQ(tables.OnlineChanged().load(), 0);
  for (int bad : {-1, 1000, 40000}) EXPECT_FALSE(tables.SetOnline(bad, true));
  EXPECT_TRUE(tables.SetOnline(5, false));
  EXPECT_FALSE(tables.IsOnline(5));
}

TEST(SessionTables, HeldRowsKeepTheirLabelsUntilReleased) {
  CSessionTables tables;
  CSelectorStateTable& talk = tables.TalkStates();
  talk.SetLabel(3, 19999);
  talk.SetHold(3, true);
  // The row is held, so this clear has no effect; releasing the hold does not replay it, and the
  // label goes only with the second clear.
  talk.ClearLabel(3, 19999);
  EXPECT_TRUE(talk.TestLabel(3, 19999));
  talk.SetHold(3, false);
  talk.ClearLabel(3, 19999);
  EXPECT_FALSE(talk.TestLabel(3, 19999));
  for (int row : {-1, 1000}) {
    talk.SetLabel(row, 1);
    EXPECT_FALSE(talk.TestLabel(row, 1));
  }
  // 65536 has zeros in its low 16 bits, so a label narrowed before its range check would pass as
  // label 0 and the row would not stay empty.
  for (int label : {-1, 20000, 65536}) {
    talk.SetLabel(4, label);
    EXPECT_TRUE(talk.Row(4)->IsEmpty());
  }
  EXPECT_FALSE(talk.ChangedRows().TestBit(4));
  EXPECT_EQ(tables.Talkers().Row(kTalkerRows), nullptr);
  EXPECT_NE(tables.Listeners().Row(kPartyLineRowBase + 49), nullptr);
}

TEST(SessionTables, VoiceActivityMarksTheLabelOnlyOnAChange) {
  CSessionTables tables;
  // Label 10042 is bit 42 in the label sets: the bit is the id less 10000.
  tables.SetClientVoiceActivity(2, 10042, true);
  EXPECT_TRUE(tables.IsClientVoiceActive(2));
  EXPECT_TRUE(tables.LabelVoiceActivity().TestBit(42));
  EXPECT_TRUE(tables.LabelVoiceActivityChanged().TestBit(42));
  tables.LabelVoiceActivityChanged().SetAll(false);
  tables.SetClientVoiceActivity(2, 10042, true);
  EXPECT_FALSE(tables.LabelVoiceActivityChanged().TestBit(42));
  tables.SetClientVoiceActivity(2, -1, false);  // a client without a label
  EXPECT_FALSE(tables.IsClientVoiceActive(2));
  tables.Reset();
  EXPECT_FALSE(tables.LabelVoiceActivity().TestBit(42));
}

}  // namespace
}  // namespace orun
