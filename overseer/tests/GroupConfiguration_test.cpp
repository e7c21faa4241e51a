// The group list and edit dialogs' logic on a store of clients, groups and
// remote labels: cells, headers and comparators by trunking kind, the
// current group, deletion, the selector-name checks, the system limits and
// the record sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records/RecordFields.h"
#include "overseer/CGroupConfigurationEditLogic.h"
#include "overseer/CGroupConfigurationLogic.h"
#include "overseer/tests/ConsoleDialogFakes.h"
#include "overseer/tests/GroupDialogSupport.h"

namespace orun {
namespace {

using test::CFakeDialogSession;
using GroupLogic = CGroupConfigurationLogic;

using test::Labels;

// Each test gets a new store, session and sort. The lists and edit dialogs built in the tests work
// on these shared objects, so one dialog's change to the store or the sort is seen by the next one
// built.
class GroupConfiguration : public ::testing::Test {
 protected:
  std::unique_ptr<CConsoleStore> m_store = test::GroupStore();
  CFakeDialogSession m_session;
  ConsoleListSort m_sort;
};

TEST_F(GroupConfiguration, ColumnsFourToSevenFollowTheTrunkingKind) {
  struct Case {
    TrunkingKind kind;
    std::vector<std::string> headers;
    std::vector<int> widths;
  };
  // Columns that a trunking kind does not use get width 0 instead of being dropped. There are
  // eight columns in each case, so a column number means the same to Columns, Cells, Compare and
  // ClickHeader whatever the kind. Delec, for example, keeps "Restrict" at index 6 but with no
  // width.
  const Case cases[] = {
      {TrunkingKind::Rts, {"Ext Alpha (8U)", "Ext Alpha (4)", "Restrict", "Port"}, {98, 98, 61, 35}},
      {TrunkingKind::Delec, {"Ext Name", "Ext Name (Short)", "Restrict", "Idx"}, {98, 0, 0, 35}},
      {TrunkingKind::None, {"Ext Name (Long)", "Ext Name (Short)", "Restrict", "Idx"}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    m_session.trunking = c.kind;
    const std::vector<ConsoleListColumn> columns = GroupLogic(*m_store, m_session, m_sort).Columns();
    ASSERT_EQ(columns.size(), 8u);
    EXPECT_EQ(columns[0].header, "Group Type");
    EXPECT_EQ(columns[3].width, 61);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(columns[4 + i].header, c.headers[i]);
      EXPECT_EQ(columns[4 + i].width, c.widths[i]);
    }
  }
}

TEST_F(GroupConfiguration, RowsHoldTheGroupsWithTheirCellsAndFallbacks) {
  (void)m_store->SetLatchDisable(10200, true);
  (void)m_store->SetAssignmentRestriction(10200, 3, true);
  // The two settings are made on the fixed group only, so the party lines' rows show the cells of
  // a group with neither set.
  GroupLogic list(*m_store, m_session, m_sort);
  // Party lines before the fixed group, then by name ignoring case.
  EXPECT_EQ(Labels(list.Rows()), (std::vector<int>{10101, 10100, 10200}));
  // Label 10101 has no external names, so the long one falls back to the selector name "alpha" and
  // the short one to "PL02", made from its number. Numbers are stored from 0 but shown from 1: the
  // stored 1 appears as "2" in the last cell.
  EXPECT_EQ(list.Rows()[0].cells,
            (std::vector<std::string>{"Party Line", "alpha", "Alpha line", "Yes", "alpha", "PL02", "No", "2"}));
  EXPECT_EQ(list.Rows()[2].cells[0], "Fixed Group");
  // The cell tells whether the group can latch, the reverse of the stored bit: latch disable set
  // to true shows as "No".
  EXPECT_EQ(list.Rows()[2].cells[3], "No");
  EXPECT_EQ(list.Rows()[2].cells[6], "Yes");
  EXPECT_EQ(list.Rows()[2].cells[7], "1");
  // A label the store does not hold still yields cells, with fixed texts in place of its kind,
  // name and description, so a caller need not check first.
  const std::vector<std::string> gone = list.Cells(29999);
  EXPECT_EQ(gone[0], "INVALID LABEL TYPE");
  EXPECT_EQ(gone[1], "NO LABEL");
  EXPECT_EQ(gone[2], "<Invalid>");
}

TEST_F(GroupConfiguration, ComparatorsByColumn) {
  test::PutLabel(*m_store, test::LabelRecord(10102, 0, 0, 1, 2), {"Beta", "", "beta"});
  // The name "OZ" sorts just after "NO LABEL", and the description "Beta" differs from label
  // 10102's only in case; the cases below rest on both.
  test::PutLabel(*m_store, test::LabelRecord(10103, 0, 0, 1, 3), {"OZ", "", "Beta"});
  (void)m_store->SetLatchDisable(10100, true);
  GroupLogic list(*m_store, m_session, m_sort);
  struct Case {
    int column, a, b, sign;
  };
  // Each case gives the expected sign for label a against label b in one column. In the last one
  // the fixed group, shown as number 1, still comes after the party line shown as 4, so the shown
  // number alone does not decide column 7.
  const Case cases[] = {
      {0, 10200, 10100, 1},   // fixed group after party line
      {0, 10101, 10102, -1},  // same kind: "alpha" before "Beta"
      {1, 10101, 10102, -1},  // names ignore case
      {1, 29999, 10103, -1},  // a missing label sorts as "NO LABEL"
      {2, 10103, 10102, -1},  // "Beta" before "beta" by code unit
      {2, 29999, 10102, -1},  // "<Invalid>"
      {3, 10100, 10101, 1},   // latch disabled after latchable
      {3, 10102, 10101, 1},   // same bit: by name
      {7, 10200, 10103, 1},
  };
  for (const Case& c : cases) {
    const int order = list.Compare(c.column, c.a, c.b);
    // Only the sign of a comparison counts, so the result is reduced to -1, 0 or 1 before the
    // check; a return of 7 would pass as 1.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << "column " << c.column << ": " << c.a << " vs " << c.b;
  }
  // A second click on the same header reverses; the sort outlives the dialog.
  list.ClickHeader(2);  // capitals before small letters
  // By code unit the descriptions run "Alpha line", "Beta", "a group", "beta", "the first line",
  // which gives this order of labels.
  EXPECT_EQ(Labels(list.Rows()), (std::vector<int>{10101, 10103, 10200, 10102, 10100}));
  list.ClickHeader(2);
  EXPECT_EQ(Labels(list.Rows()), (std::vector<int>{10100, 10102, 10200, 10103, 10101}));
  // A newly built list shows the same reversed order because it takes the sort kept in the
  // fixture, not one of its own.
  EXPECT_EQ(Labels(GroupLogic(*m_store, m_session, m_sort).Rows()), Labels(list.Rows()));
}

TEST_F(GroupConfiguration, SelectionEnablesButtonsAndDeleteAsksThenTellsTheServer) {
  GroupLogic list(*m_store, m_session, m_sort);
  EXPECT_TRUE(list.IsButtonEnabled(GroupLogic::kAdd));
  EXPECT_FALSE(list.IsButtonEnabled(GroupLogic::kEdit));
  // The rows are "alpha", "Line One" and "Group A", so index 1 is label 10100.
  list.SelectRow(1);  // "Line One"
  EXPECT_EQ(list.CurrentLabel(), 10100);
  for (int button : {GroupLogic::kEdit, GroupLogic::kDelete, GroupLogic::kMembership})
    EXPECT_TRUE(list.IsButtonEnabled(button));
  // Crossbar deletes labels for the master's privileges only.
  m_session.fullPrivileges = false;
  EXPECT_FALSE(list.IsButtonEnabled(GroupLogic::kDelete));
  EXPECT_TRUE(list.IsButtonEnabled(GroupLogic::kEdit));
  m_session.fullPrivileges = true;

  std::string asked;
  // The callback shows the question and returns the answer. With No, nothing may be sent and the
  // three rows must stay.
  list.DeleteCurrent([&](std::string_view text, std::string_view caption) {
    asked = std::string(caption) + ": " + std::string(text);
    return false;
  });
  EXPECT_EQ(asked, "Orun Group Configuration Delete: WARNING: Are you sure you wish to delete this group?");
  EXPECT_TRUE(m_session.sent.empty());
  EXPECT_EQ(list.Rows().size(), 3u);

  const auto yes = [](std::string_view, std::string_view) { return true; };
  list.DeleteCurrent(yes);
  ASSERT_EQ(m_session.sent.size(), 1u);
  EXPECT_EQ(m_session.sent[0].id, MessageId::ADMIN_LABEL_INFO_DELETE);
  EXPECT_EQ(m_session.sent[0].parameter, 10100);
  // The label travels in the parameter alone, so the message needs no payload. The record is also
  // gone from the local store at once, without waiting for a reply.
  EXPECT_TRUE(m_session.sent[0].payload.empty());
  EXPECT_EQ(m_store->GetLabelRecord(10100), nullptr);
  EXPECT_EQ(m_store->LocalKindCount(kKindPartyLine), 1);
  EXPECT_EQ(list.CurrentLabel(), 10200);  // the row now at its place

  // Label 10200 sits at the end of the list, so after its deletion no row is left at that place
  // and the selection becomes -1, which disables the buttons that need a group.
  list.DeleteCurrent(yes);  // the last row
  EXPECT_EQ(list.CurrentLabel(), -1);
  for (int button : {GroupLogic::kEdit, GroupLogic::kDelete, GroupLogic::kMembership})
    EXPECT_FALSE(list.IsButtonEnabled(button));

  list.SelectRow(0);
  list.ClearCurrent();
  EXPECT_FALSE(list.IsButtonEnabled(GroupLogic::kEdit));
}

TEST_F(GroupConfiguration, EditChecksTheSelectorNameAgainstEveryLabel) {
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"", "Selector Name required. "},
      {"Desk One Hear", "Selector Name already exists"},  // another label's listen-only name
      {"Rts Line", "Selector Name already exists"},       // a remote label
      {"Phone Ext", "Selector Name already exists"},      // the long external name standing in
      {"desk one", nullptr},                              // another case is another name
      {"Line One", nullptr},                              // its own name
  };
  for (const Case& c : cases) {
    // The cases share one store, and an accepted name is written to label 10100. An added case
    // therefore sees the names left by the accepted ones before it.
    CGroupConfigurationEditLogic edit(*m_store, m_session, 10100);
    GroupEditFields fields = edit.Initial();
    fields.selectorName = c.name;
    const GroupEditOutcome outcome = edit.Ok(fields);
    // An outcome either closes the dialog or carries an error, never both. On an error the caption
    // is set and the focus returns to the selector name, so the user can correct it.
    EXPECT_EQ(outcome.close, c.error == nullptr) << c.name;
    EXPECT_EQ(outcome.error, c.error ? c.error : "") << c.name;
    if (c.error) {
      EXPECT_EQ(outcome.caption, "Error");
      EXPECT_TRUE(outcome.focusSelectorName);
    }
  }
}

TEST_F(GroupConfiguration, EditWritesTheRecordAndSendsItWhole) {
  (void)m_store->SetSelectorName(10100, kSelectorNameListenOnly, "Old Listen");
  (void)m_store->SetSelectorTextColors(10100, 0x0000FF, 0xFFFFFF);
  CGroupConfigurationEditLogic edit(*m_store, m_session, 10100);
  EXPECT_FALSE(edit.Layout().kindEnabled);
  EXPECT_TRUE(edit.Layout().colourBlockShown);
  EXPECT_EQ(edit.Initial().textColour, 0x0000FFu);
  GroupEditFields fields = edit.Initial();
  fields.kind = 2;  // the combo is disabled: the kind stays
  // Double quotes are turned into single ones before the texts are stored; the checks on the
  // description and the label text below show the result.
  fields.description = "the \"main\" line";
  fields.selectorName = "Main \"PL\"";
  fields.latchDisabled = true;
  // Entries 1 and 3 are set and the others left clear, so the checks can tell that each flag lands
  // at its own index.
  fields.restrictions[1] = fields.restrictions[3] = true;
  fields.backgroundColour = 0x00FF00;
  ASSERT_TRUE(edit.Ok(fields).close);
  ASSERT_EQ(m_session.sent.size(), 1u);
  const auto& sent = m_session.sent[0];
  EXPECT_EQ(sent.id, MessageId::ADMIN_CLIENT_INFO_UPDATE);
  EXPECT_EQ(sent.parameter, 10100);
  ASSERT_EQ(sent.payload.size(), 300u);
  // The server gets the stored record byte for byte, so the payload must be built after the fields
  // have been written to the store.
  EXPECT_EQ(std::memcmp(sent.payload.data(), m_store->GetLabelRecord(10100), 300), 0);
  EXPECT_EQ(m_store->GetDescription(10100), "the 'main' line");
  EXPECT_EQ(m_store->GetLabelText(10100, 0, false), "Main 'PL'");
  // The listen-only name stored at the start of the test is empty after OK, even though the test
  // did not change it in the fields.
  EXPECT_EQ(m_store->GetLabelText(10100, kLabelTextListenOnly, false), "");
  EXPECT_TRUE(m_store->IsPartyLine(10100));
  bool on = false;
  // The getter returns whether it found a value and puts the value itself in on, so both must be
  // checked; a failed read could otherwise pass on a leftover value.
  EXPECT_TRUE(m_store->GetLatchDisable(10100, on) && on);
  EXPECT_TRUE(m_store->GetSelectorAssignmentRestriction(10100, 3, on) && on);
  EXPECT_TRUE(m_store->GetSelectorAssignmentRestriction(10100, 0, on) && !on);
  std::uint32_t text = 0, background = 0;
  EXPECT_TRUE(m_store->GetSelectorTextColors(10100, text, background));
  EXPECT_EQ(background, 0x00FF00u);

  // A fixed group shows no colour block.
  EXPECT_FALSE(CGroupConfigurationEditLogic(*m_store, m_session, 10200).Layout().colourBlockShown);
}

TEST_F(GroupConfiguration, NewGroupsTakeTheNextNumberUntilTheSystemLimit) {
  for (int kind : {1, 2}) {
    const int limit = kind == 1 ? kMaxPartyLines : kMaxFixedGroups;
    // Starts from the number of groups the store already holds, so the loop adds just enough to
    // reach the limit. With two party lines present, the first new one takes number 2.
    for (int n = m_store->LocalKindCount(kind); n < limit; ++n) {
      CGroupConfigurationEditLogic edit(*m_store, m_session, CGroupConfigurationEditLogic::kNewGroup);
      EXPECT_TRUE(edit.Layout().kindEnabled);
      EXPECT_FALSE(edit.Layout().colourBlockShown);  // not before the group is edited again
      EXPECT_EQ(edit.Initial().kind, 1);
      GroupEditFields fields = edit.Initial();
      fields.kind = kind;
      // The kind and the count make each name unique; a repeated name would be refused before the
      // limit was reached.
      fields.selectorName = "G" + std::to_string(kind) + "-" + std::to_string(n);
      ASSERT_TRUE(edit.Ok(fields).close);
      std::int16_t number = -1;
      EXPECT_TRUE(m_store->GetLabelNumber(edit.Label(), number));
      // Numbers count from 0 without gaps here, so the next free number equals the count before
      // the add.
      EXPECT_EQ(number, n);
      EXPECT_EQ(m_session.sent.back().parameter, edit.Label());
    }
    const std::size_t sent = m_session.sent.size();
    CGroupConfigurationEditLogic edit(*m_store, m_session, CGroupConfigurationEditLogic::kNewGroup);
    GroupEditFields fields = edit.Initial();
    fields.kind = kind;
    // The name is new to the store, so the full kind is the only reason left to refuse it. The
    // count of sent messages taken before shows that a refused add tells the server nothing.
    fields.selectorName = "One Too Many";
    const GroupEditOutcome outcome = edit.Ok(fields);
    EXPECT_FALSE(outcome.close);
    EXPECT_EQ(outcome.error, "ERROR: Unable to add group as the number of groups exceeds the system limit.");
    EXPECT_EQ(outcome.caption, "Orun Group Configuration Add");
    EXPECT_EQ(m_session.sent.size(), sent);
  }
  // The list shows a new group as current.
  GroupLogic list(*m_store, m_session, m_sort);
  EXPECT_EQ(list.Rows().size(), static_cast<std::size_t>(kMaxPartyLines + kMaxFixedGroups));
}

TEST_F(GroupConfiguration, EditLayoutFollowsTheTrunkingKind) {
  // The same party line is edited under each kind, so the differences in the layout come from the
  // trunking alone.
  m_session.trunking = TrunkingKind::Rts;
  GroupEditLayout rts = CGroupConfigurationEditLogic(*m_store, m_session, 10100).Layout();
  EXPECT_EQ(rts.externalLongCaption, "External Alpha (8U characters)");
  EXPECT_EQ(rts.externalShortCaption, "External Alpha (4 characters)");
  // The limits match the captions: 8 characters for the long name and 4 for the short one.
  EXPECT_EQ(rts.externalLongLimit, 8);
  EXPECT_EQ(rts.externalShortLimit, 4);
  EXPECT_TRUE(rts.externalShortShown && rts.remoteRestrictionsShown);
  m_session.trunking = TrunkingKind::Delec;
  GroupEditLayout delec = CGroupConfigurationEditLogic(*m_store, m_session, 10100).Layout();
  EXPECT_EQ(delec.externalLongCaption, "External Name");
  // Delec has a single external name, of up to 20 characters; the short name and the remote
  // restrictions are hidden.
  EXPECT_EQ(delec.externalLongLimit, 20);
  EXPECT_TRUE(delec.externalLongShown);
  EXPECT_FALSE(delec.externalShortShown || delec.remoteRestrictionsShown);
  m_session.trunking = TrunkingKind::None;
  GroupEditLayout none = CGroupConfigurationEditLogic(*m_store, m_session, 10100).Layout();
  // With no trunking, the external names and remote restrictions are hidden, so their captions and
  // limits are left unchecked.
  EXPECT_FALSE(none.externalLongShown || none.externalShortShown || none.remoteRestrictionsShown);
}

}  // namespace
}  // namespace orun
