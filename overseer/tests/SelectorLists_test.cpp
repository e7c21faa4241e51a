// The selector dialog's two lists without a window: the right list's rows,
// split marker, texts and the block built back, as a table of the edge
// cases; the left list's filter, cells and six orders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/records/LabelRecord.h"
#include "common/records/SystemRecords.h"
#include "overseer/CConsoleStore.h"
#include "overseer/CSelectorLeftList.h"
#include "overseer/CSelectorRightList.h"
#include "overseer/tests/ConsoleStoreSupport.h"

namespace orun {
namespace {

using Row = CSelectorRightList::Row;

// Leaves the marker member at its default, so the row is an ordinary entry.
Row Entry(std::int16_t label, std::uint8_t type, std::uint8_t flags = 0) {
  Row row;
  row.entry.labelId = label;
  row.entry.type = type;
  row.entry.flags = flags;
  return row;
}
// The split marker as a row of its own; its entry part is left empty.
const Row kMarker{true, {}};

// Builds a stored block in which every label is a talk entry. The block is zeroed first because
// selectorCount serves as the write index in the loop and has to start at 0.
tagSelectorAssignments Block(std::initializer_list<std::int16_t> labels, int split) {
  tagSelectorAssignments block;
  std::memset(&block, 0, sizeof block);
  for (std::int16_t label : labels) block.entries[block.selectorCount++] = Entry(label, kSelectorTalk).entry;
  block.splitScreenPosition = static_cast<std::uint16_t>(split);
  return block;
}

// What the list sends: "count/split labels...".
std::string Sent(const CSelectorRightList& list) {
  // The target is zeroed before Build, so the text shows only what Build writes and no leftover
  // bytes.
  tagSelectorAssignments block;
  std::memset(&block, 0, sizeof block);
  list.Build(block);
  std::string text = std::to_string(block.selectorCount) + "/" + std::to_string(block.splitScreenPosition);
  for (int i = 0; i < block.selectorCount; ++i) text += " " + std::to_string(block.entries[i].labelId);
  return text;
}

// Each case edits a fresh list and compares the block built from it. The split position sent is
// the number of entries above the marker, and 0 when there is no marker.
TEST(SelectorRightList, SplitPositionsAndLimits) {
  struct Case {
    const char* what;
    std::function<void(CSelectorRightList&)> run;
    std::string sent;
  } const cases[] = {
      {"a marker inserted at the end sends the count",
       [](CSelectorRightList& l) {
         // A stored split of 0 loads without a marker, which is why inserting one is accepted
         // here. Position -1 means the end, so three entries stand above it and 3 is sent.
         l.Load(Block({10001, 10002, 10003}, 0), {});
         EXPECT_TRUE(l.Insert(-1, kMarker));
       },
       "3/3 10001 10002 10003"},
      {"two inserts above the marker raise it by two, a removal above lowers it by one",
       [](CSelectorRightList& l) {
         // Split 1 loads as 10001, marker, 10002. The two inserts give 10003, 10004, 10001,
         // marker, 10002, and removing row 0 leaves two entries above the marker, so 2 is sent.
         l.Load(Block({10001, 10002}, 1), {});
         EXPECT_TRUE(l.Insert(0, Entry(10003, kSelectorTalk)));
         EXPECT_TRUE(l.Insert(1, Entry(10004, kSelectorTalk)));
         EXPECT_TRUE(l.Remove(0));
       },
       "3/2 10004 10001 10002"},
      {"a second marker is refused",
       [](CSelectorRightList& l) {
         l.Load(Block({10001, 10002}, 1), {});
         // The refusal must leave the list as it was: the split sent is still 1.
         EXPECT_FALSE(l.Insert(0, kMarker));
       },
       "2/1 10001 10002"},
      {"a removed marker leaves no split",
       [](CSelectorRightList& l) {
         l.Load(Block({10001, 10002}, 1), {});
         // With a split of 1 the marker takes row 1, between the two entries, so row numbers below
         // it are one higher than entry numbers.
         EXPECT_TRUE(l.At(1).marker);
         EXPECT_TRUE(l.Remove(1));
       },
       "2/0 10001 10002"},
      {"Clear then new entries sends no split",
       [](CSelectorRightList& l) {
         // Clear has to drop the marker together with the entries, or the new list would be sent
         // with a split from the old one.
         l.Load(Block({10001, 10002}, 1), {});
         l.Clear();
         EXPECT_TRUE(l.Insert(-1, Entry(10005, kSelectorListen)));
       },
       "1/0 10005"},
      {"a stored split beyond the count is shown without a marker and sent as 0",
       [](CSelectorRightList& l) {
         // Split 7 is more than the two entries loaded, so no row can stand for it.
         l.Load(Block({10001, 10002}, 7), {});
         EXPECT_FALSE(l.HasMarker());
       },
       "2/0 10001 10002"},
      {"the hidden own label is left out",
       [](CSelectorRightList& l) { l.Load(Block({10001, 10009, 10002}, 0), std::int16_t{10009}); },
       "2/0 10001 10002"},
      {"the 1,101st entry is refused, a marker still fits",
       [](CSelectorRightList& l) {
         // The limit counts entries, not rows: the marker goes in as an extra row and EntryCount
         // stays at kMaxSelectors. Clearing at the end shows that the full list takes entries
         // again, and keeps the expected text short.
         for (int i = 0; i < kMaxSelectors; ++i) ASSERT_TRUE(l.Insert(-1, Entry(10001, kSelectorTalk)));
         EXPECT_FALSE(l.Insert(0, Entry(10002, kSelectorTalk)));
         EXPECT_TRUE(l.Insert(-1, kMarker));
         EXPECT_EQ(l.EntryCount(), kMaxSelectors);
         l.Clear();
         l.Insert(-1, Entry(10003, kSelectorTalk));
       },
       "1/0 10003"},
  };
  // A new list for each case keeps a marker or entries from one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSelectorRightList list;
    c.run(list);
    EXPECT_EQ(Sent(list), c.sent);
  }
}

// One row of each kind goes into the list, so the expected table below can be read against the
// inserts line by line. The row numbers used further down depend on that order.
TEST(SelectorRightList, RowTextsWidthsAndFlags) {
  CConsoleStore store;
  // The only label in the store. It has a separate listen-only name, which the listen row must
  // show in place of the normal one.
  tagLabelInfo desk = test::LabelRecord(10001, kSystemLocal, 0, kKindClient, 0, 10);
  SetWideField(desk.selectorName, "Desk");
  SetWideField(desk.selectorNameListenOnly, "Desk L");
  ASSERT_TRUE(store.SetLabelRecord(10001, &desk, sizeof desk));

  CSelectorRightList list;
  // From column 2 on, an empty list gives the columns no width; after the inserts every column has
  // one.
  for (int c = 2; c < CSelectorRightList::kColumns; ++c) EXPECT_EQ(list.Width(c), 0) << c;
  Row hot = Entry(-1, kLayoutCallNotification);
  hot.entry.hotkey = 0x0674;
  // Label 11999 (9999 + 2000) has no record in the store, so its row must read NO LABEL. The
  // listen row carries a destination flag on purpose: the table expects a dash there, not Yes.
  for (const Row& row : {Entry(10001, kSelectorTalk), Entry(10001, kSelectorListen, kEntryIfbDestination),
                         Entry(10001, kSelectorTalkListen, kEntryLatchDisable | kEntryNoSpeakerDim),
                         Entry(9999 + 2000, kSelectorTalk, kEntryAlwaysOnInvisible), Entry(-1, kLayoutSpacer),
                         Entry(-1, kLayoutRowBreak), Entry(-1, kLayoutPageBreak), hot, kMarker})
    ASSERT_TRUE(list.Insert(-1, row));
  using T = CSelectorRightList::Texts;
  // Columns 2 and 5 show the opposite of a disabling flag: the third row sets both flags and reads
  // No in both, while the first sets neither and reads Yes. Layout rows and the marker leave these
  // cells empty.
  const T expected[] = {
      {"Desk", "Talk Only", "Yes", "No", "No", "Yes", "", "No"},
      {"Desk L", "Listen Only", "Yes", "-", "-", "-", "", "No"},
      {"Desk", "Split Talk/Listen", "No", "No", "No", "No", "", "No"},
      {"NO LABEL", "Talk Only", "Yes", "No", "No", "Yes", "", "Yes (Invisible)"},
      {"", "SPACER", "", "", "", "", "", ""},
      {"", "ROW BREAK", "", "", "", "", "", ""},
      {"", "PAGE BREAK", "", "", "", "", "", ""},
      {"", "CALL NOTIFICATION", "", "", "", "", "Ctrl+Shift+F5", ""},
      {"-----------------", "SPLIT SCREEN", "", "", "", "", "", ""},
  };
  for (int row = 0; row < list.Count(); ++row) EXPECT_EQ(list.RowTexts(row, store), expected[row]) << row;
  const int widths[] = {100, 115, 61, 40, 40, 50, 120, 80};
  for (int c = 0; c < CSelectorRightList::kColumns; ++c) EXPECT_EQ(list.Width(c), widths[c]) << c;

  // Flags: nothing on the marker; Always On cycles through visible, invisible and off.
  EXPECT_FALSE(list.ToggleFlag(8, kEntryIfbDestination));
  // Row 8 is the marker, the last of the nine rows inserted above.
  EXPECT_FALSE(list.CycleAlwaysOn(8));
  // Row 0 starts with Always On off. Three steps bring it back to off, and the fourth shows that
  // the cycle starts over.
  const char* cycle[] = {"Yes (Visible)", "Yes (Invisible)", "No", "Yes (Visible)"};
  for (const char* text : cycle) {
    ASSERT_TRUE(list.CycleAlwaysOn(0));
    EXPECT_EQ(list.RowTexts(0, store)[CSelectorRightList::kAlwaysOn], text);
  }
  ASSERT_TRUE(list.ToggleFlag(0, kEntryIsoDestination));
  EXPECT_EQ(list.RowTexts(0, store)[CSelectorRightList::kIso], "Yes");
  // 200 is 0xC8; this key is shown as its hexadecimal code padded to three digits, not by name.
  ASSERT_TRUE(list.SetHotKey(0, 200));
  EXPECT_EQ(list.RowTexts(0, store)[CSelectorRightList::kHotKey], "0x0c8");
}

// --- Left list --------------------------------------------------------------------------

struct Label {
  // The numbers are handed to LabelRecord in this order, so an initializer below reads as id,
  // category, system, kind, number, type, then the texts.
  int id, category, system, kind, number, type;
  const char* name;
  const char* description = "";
};

class SelectorLeftListTest : public ::testing::Test {
 protected:
  // Writes a whole label record, so calling it again with the same id replaces the first one. The
  // self rule test uses this to give the client a template later on.
  void Add(const Label& l, std::uint8_t restriction = 0, std::int16_t templateId = -1) {
    tagLabelInfo r = test::LabelRecord(l.id, l.category, l.system, l.kind, l.number, l.type);
    SetWideField(r.selectorName, l.name);
    SetWideField(r.description, l.description);
    r.selectorAssignmentRestriction = restriction;
    r.selectorAssignmentsTemplate = templateId;
    // The other links are set to -1 like the default of templateId, so only the template passed in
    // can affect a test.
    r.audioSettingsTemplate = r.clientOptionsTemplate = r.associatedFourwire = -1;
    ASSERT_TRUE(store.SetLabelRecord(l.id, &r, sizeof r));
  }
  // Gives the label ids in row order, so a comparison checks the sort as well as which labels are
  // listed.
  std::vector<int> Ids(const CSelectorLeftList& list) const {
    std::vector<int> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.At(i).labelId);
    return ids;
  }
  CConsoleStore store;
};

// Left out are the client's own label, the clients of type 53 and 107, and the one locked by the
// administrator. The label locked for the user is still listed.
TEST_F(SelectorLeftListTest, FilterCellsAndTheSelfRule) {
  Add({10001, kSystemLocal, 0, kKindClient, 0, 10, "Self", "me"});
  Add({10002, kSystemLocal, 0, kKindClient, 1, 53, "RtsTrunk"});
  Add({10003, kSystemLocal, 0, kKindClient, 2, 107, "SipRts"});
  Add({10004, kSystemLocal, 0, kKindClient, 3, 10, "Locked"}, kNoLocalAssignmentByAdministrator);
  Add({10005, kSystemLocal, 0, kKindClient, 4, 10, "UserLocked"}, kNoLocalAssignmentByUser);
  Add({10006, kSystemLocal, 0, kKindPartyLine, 0, 0, "Line"});
  Add({10007, kSystemLocal, 0, kKindFixedGroup, 0, 0, "Group"});
  Add({10008, kSystemRts, 2, 0, 5, 0, "Port"});
  Add({10009, kSystemDelec, 1, 3, 7, 0, "Key"});
  ASSERT_TRUE(store.SetSystemName(kSystemRts, 2, "North"));
  ASSERT_TRUE(store.SetSystemName(kSystemDelec, 1, "Matrix"));

  // The sort direction belongs to the class, not to one list, so it would otherwise carry over
  // from a test that ran before.
  CSelectorLeftList::ResetSortDirection();
  CSelectorLeftList list;
  EXPECT_FALSE(CSelectorLeftList::SelfAssignmentAllowed(store, 10001));
  list.Fill(store, 10001, false);
  std::vector<int> ids = Ids(list);
  // Sorted here because this test is about which labels are listed; their order has its own test.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{10005, 10006, 10007, 10008, 10009}));
  using C = CSelectorLeftList::Column;
  // RowOf gives -1 for a label that is not listed, so this may only be asked for ids found in the
  // list above.
  const auto cells = [&](int id) { return list.At(list.RowOf(static_cast<std::int16_t>(id))).cells; };
  EXPECT_EQ(cells(10005), (std::array<std::string, 6>{"", "DSK", "UserLocked", "", "", "Windows Desktop"}));
  EXPECT_EQ(cells(10006)[C::kTypeShort], "PL");
  EXPECT_EQ(cells(10006)[C::kType], "Party Line");
  EXPECT_EQ(cells(10007)[C::kTypeShort], "FG");
  EXPECT_EQ(cells(10008), (std::array<std::string, 6>{"North", "", "Port", "", "", "RTS Port"}));
  EXPECT_EQ(cells(10009), (std::array<std::string, 6>{"Matrix", "", "Key", "", "", "Delec Channel 4"}));
  // The label id sits in the low sixteen bits and 3 in the bits above: 10008 + 3 * 65536 = 206616.
  EXPECT_EQ(list.At(list.RowOf(10008)).data, 10008u | 3u << 16);
  EXPECT_EQ(list.Width(C::kSystemName), 85);  // other systems are listed
  EXPECT_EQ(list.Width(C::kListenName), 0);   // no listen-only name

  // The own label: listed when the system allows it, or when the client has a template.
  store.SystemOptions().flags |= kAllowAssignmentOfSelectorForSelf;
  EXPECT_TRUE(CSelectorLeftList::SelfAssignmentAllowed(store, 10001));
  // The flag is cleared again so that the next check can pass only because of the template.
  store.SystemOptions().flags &= ~kAllowAssignmentOfSelectorForSelf;
  Add({10001, kSystemLocal, 0, kKindClient, 0, 10, "Self", "me"}, 0, 10005);
  EXPECT_TRUE(CSelectorLeftList::SelfAssignmentAllowed(store, 10001));
  // The caller passes the answer of the self rule to Fill; with true the own label gets a row.
  list.Fill(store, 10001, true);
  EXPECT_NE(list.RowOf(10001), -1);
}

// Goes through the column clicks on one list. Sorting by the current column again flips the
// direction, and moving to another column starts at +1, even after a descending sort.
TEST_F(SelectorLeftListTest, SixOrdersAndTheirDirections) {
  Add({10001, kSystemLocal, 0, kKindClient, 0, 100, "bravo", "D3"});
  Add({10002, kSystemLocal, 0, kKindClient, 1, 10, "Alpha", "d1"});
  Add({10003, kSystemLocal, 0, kKindClient, 2, 50, "charlie", "D2"});
  Add({10004, kSystemLocal, 0, kKindPartyLine, 0, 0, "Delta", "d5"});
  Add({10005, kSystemRts, 0, 1, 0, 0, "echo", "d4"});
  Add({10006, kSystemRts, 1, 0, 0, 0, "Alpha", "d0"});
  ASSERT_TRUE(store.SetSystemName(kSystemRts, 0, "zulu"));
  ASSERT_TRUE(store.SetSystemName(kSystemRts, 1, "Yankee"));

  // Without this the first step could start with a direction left by another test.
  CSelectorLeftList::ResetSortDirection();
  CSelectorLeftList list;
  // No label has the id -1, so no row is taken out as the own one.
  list.Fill(store, -1, false);
  // Starts on column 1: local clients by their group, the others as column 5.
  EXPECT_EQ(Ids(list), (std::vector<int>{10002, 10003, 10001, 10004, 10006, 10005}));
  // The steps build on each other and must stay in this order. Labels 10002 and 10006 are both
  // named Alpha; the descending sort before step three left 10006 first, and the sort by name
  // keeps it there.
  struct Step {
    int column;
    int direction;
    std::vector<int> ids;
  } const steps[] = {
      {0, 1, {10002, 10001, 10003, 10004, 10006, 10005}},  // "" x4 by name, Yankee, zulu
      {0, -1, {10005, 10006, 10004, 10003, 10001, 10002}},
      {2, 1, {10006, 10002, 10001, 10003, 10004, 10005}},  // names ignoring case; equal ones keep their order
      {3, 1, {10001, 10002, 10003, 10004, 10005, 10006}},  // label ids
      {3, -1, {10006, 10005, 10004, 10003, 10002, 10001}},
      {4, 1, {10006, 10002, 10003, 10001, 10005, 10004}},  // descriptions ignoring case
      {5, 1, {10002, 10003, 10001, 10004, 10006, 10005}},  // category, system, kind, type
      {1, 1, {10002, 10003, 10001, 10004, 10006, 10005}},
  };
  // The same list is sorted again and again on purpose, since both the direction and the order of
  // equal rows depend on the step before.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.column);
    list.SortBy(step.column);
    EXPECT_EQ(CSelectorLeftList::SortDirection(), step.direction);
    EXPECT_EQ(Ids(list), step.ids);
  }
  // A new dialog starts at +1 again.
  CSelectorLeftList::ResetSortDirection();
  EXPECT_EQ(CSelectorLeftList::SortDirection(), 1);
}

}  // namespace
}  // namespace orun
