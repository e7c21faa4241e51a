// The remote label dialogs' logic: the labels of other systems with their
// system names, columns by trunking kind and the hidden "Latchable", the
// comparators, and the edit that may clear the selector name, refuses only
// a local client's name and sends every other field as received.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "overseer/CRemoteConfigurationEditLogic.h"
#include "overseer/CRemoteConfigurationLogic.h"
#include "overseer/tests/ConsoleDialogFakes.h"
#include "overseer/tests/GroupDialogSupport.h"

namespace orun {
namespace {

using test::Labels;

class RemoteConfiguration : public ::testing::Test {
 protected:
  RemoteConfiguration() { m_session.trunking = TrunkingKind::Rts; }
  std::unique_ptr<CConsoleStore> m_store = test::GroupStore();
  test::CFakeDialogSession m_session;
  ConsoleListSort m_sort;
};

TEST_F(RemoteConfiguration, ListsOtherSystemsLabelsWithTheirSystemNames) {
  CRemoteConfigurationLogic list(*m_store, m_session, m_sort);
  EXPECT_EQ(Labels(list.Rows()), (std::vector<int>{10400, 10300, 10301}));  // "Delec Box" before "Rts Main"
  EXPECT_EQ(list.Rows()[1].cells, (std::vector<std::string>{"Rts Main", "1", "RTS Port", "PORT5", "rts port", "Yes",
                                                             "PORT5", "P5", "No", "5"}));
  EXPECT_EQ(list.Rows()[0].cells[0], "Delec Box");
  EXPECT_EQ(list.Rows()[0].cells[1], "2");
  EXPECT_EQ(list.Rows()[0].cells[2], "Delec Channel 4");
  EXPECT_FALSE(list.IsEditEnabled());
  list.SelectRow(2);
  EXPECT_EQ(list.CurrentLabel(), 10301);
  EXPECT_TRUE(list.IsEditEnabled());

  struct Case {
    TrunkingKind kind;
    std::size_t columns;
    const char* sixth;
    int eighthWidth;
  };
  for (const Case& c : {Case{TrunkingKind::Rts, 10, "Ext Alpha (8U)", 61}, Case{TrunkingKind::Delec, 10, "Ext Name", 0},
                        Case{TrunkingKind::None, 6, nullptr, 0}}) {
    m_session.trunking = c.kind;
    CRemoteConfigurationLogic logic(*m_store, m_session, m_sort);
    const std::vector<ConsoleListColumn> columns = logic.Columns();
    ASSERT_EQ(columns.size(), c.columns);
    EXPECT_EQ(logic.Rows()[0].cells.size(), c.columns);
    EXPECT_EQ(columns[5].header, "Latchable");
    EXPECT_EQ(columns[5].width, 0);  // no latch-disabled row
    if (c.sixth) {
      EXPECT_EQ(columns[6].header, c.sixth);
      EXPECT_EQ(columns[8].width, c.eighthWidth);
    }
  }
  // One latch-disabled label widens "Latchable".
  (void)m_store->SetLatchDisable(10301, true);
  EXPECT_EQ(CRemoteConfigurationLogic(*m_store, m_session, m_sort).Columns()[5].width, 61);

  // No remote label: an empty list.
  auto local = test::NewStore();
  CRemoteConfigurationLogic empty(*local, m_session, m_sort);
  EXPECT_TRUE(empty.Rows().empty());
  EXPECT_FALSE(empty.IsEditEnabled());
}

TEST_F(RemoteConfiguration, ComparatorsByColumn) {
  test::PutLabel(*m_store, test::LabelRecord(10302, 1, 0, 0, 1), {"zed", "", "Zed"});
  (void)m_store->SetLatchDisable(10300, true);
  CRemoteConfigurationLogic list(*m_store, m_session, m_sort);
  struct Case {
    int column, a, b, sign;
  };
  const Case cases[] = {
      {0, 10400, 10300, -1},  // system names
      {0, 10300, 10301, -1},  // same system: port before party line
      {6, 10302, 10300, 1},   // same kind and type: by name
      {1, 10300, 10400, -1},  // system index 0 before 1
      {2, 10301, 10300, 1},   // by kind
      {3, 10302, 10301, 1},   // "zed" after "Rts Line" ignoring case
      {4, 10302, 10301, -1},  // "Zed" before "rts line" by code unit
      {5, 10300, 10301, 1},   // latch disabled after latchable
      {9, 10302, 10300, -1},  // port 2 before port 5
  };
  for (const Case& c : cases) {
    const int order = list.Compare(c.column, c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << "column " << c.column << ": " << c.a << " vs " << c.b;
  }
  list.SelectRow(0);
  const int current = list.CurrentLabel();
  list.ClickHeader(9);
  EXPECT_EQ(list.Rows()[list.CurrentRow()].data, current);  // found again after the sort
  list.ClickHeader(9);
  EXPECT_EQ(Labels(list.Rows()).front(), 10400);  // channel 8 ("Idx") reversed first
}

TEST_F(RemoteConfiguration, EditClearsOrChecksTheNameAndKeepsEverythingElse) {
  (void)m_store->SetAssignmentRestriction(10300, 2, true);
  (void)m_store->SetAssignmentRestriction(10300, 0, true);
  (void)m_store->SetShowSelectorWhenOffline(10300, false);
  (void)m_store->SetSelectorName(10300, kSelectorNameMain, "Old");
  tagLabelInfo before;
  std::memcpy(&before, m_store->GetLabelRecord(10300), sizeof before);

  CRemoteConfigurationEditLogic edit(*m_store, m_session, 10300);
  EXPECT_EQ(edit.Layout().externalLongCaption, "External Alpha (8U characters)");
  EXPECT_TRUE(edit.Initial().noLocalAssignmentByAdministrator);
  EXPECT_EQ(edit.Initial().typeText, "RTS Port");
  RemoteEditFields fields = edit.Initial();
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case& c : {Case{"Desk One", kRemoteNameExistsText}, Case{"Wire Ear", kRemoteNameExistsText},
                        Case{"Line One", nullptr}, Case{"", nullptr}}) {
    fields.selectorName = c.name;
    EXPECT_EQ(edit.Ok(fields), c.error ? c.error : "") << c.name;
  }
  fields.showWhenOffline = true;
  fields.description = "say \"hi\"";
  fields.externalNameLong = "CHANGED";          // read-only: never taken
  fields.noLocalAssignmentByAdministrator = false;  // disabled: never taken
  ASSERT_EQ(edit.Ok(fields), "");
  const auto& sent = m_session.sent.back();
  EXPECT_EQ(sent.id, MessageId::ADMIN_CLIENT_INFO_UPDATE);
  EXPECT_EQ(sent.parameter, 10300);
  ASSERT_EQ(sent.payload.size(), 300u);
  tagLabelInfo after;
  std::memcpy(&after, sent.payload.data(), sizeof after);
  EXPECT_EQ(std::memcmp(&after, m_store->GetLabelRecord(10300), sizeof after), 0);
  // The cleared name: SELECTOR_NAME all zero; the list falls back to the external name.
  EXPECT_EQ(std::vector<std::uint8_t>(sent.payload.begin() + 116, sent.payload.begin() + 158),
            std::vector<std::uint8_t>(42, 0));
  EXPECT_EQ(CRemoteConfigurationLogic(*m_store, m_session, m_sort).Cells(10300)[3], "PORT5");
  EXPECT_EQ(m_store->GetDescription(10300), "say 'hi'");
  // Identity, external names, restrictions and the rest as received.
  EXPECT_EQ(std::memcmp(&after, &before, 8), 0);
  EXPECT_EQ(std::memcmp(after.externalNameLong, before.externalNameLong, sizeof before.externalNameLong), 0);
  EXPECT_EQ(after.selectorAssignmentRestriction, before.selectorAssignmentRestriction);
  const auto* a = reinterpret_cast<const std::uint8_t*>(&after);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&before);
  EXPECT_EQ(std::memcmp(a + 262, b + 262, 280 - 262), 0);
  EXPECT_EQ(a[280] ^ b[280], 0x04);  // the show-when-off-line bit alone
  EXPECT_EQ(std::memcmp(a + 281, b + 281, 300 - 281), 0);
}

}  // namespace
}  // namespace orun
