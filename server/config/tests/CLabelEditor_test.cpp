/*
 * Checks how writing, changing and deleting label records through the editor keeps the per-client
 * tables, the change reports and the list itself in step. The tests build clients and party lines,
 * edit them through the editor and then read the same m_config that it works on. ForgetChanges
 * between setup and edit keeps the reports of the setup out of the checks. A client can be
 * addressed by label id or by client index, and both must lead to the same record.
 */
#include "server/config/CLabelEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/records/ClientTypes.h"
#include "server/config/CSelectorEditor.h"
#include "server/config/tests/EditingFixture.h"

namespace orun {
namespace {

class LabelEditorTest : public test::CEditingTest {
 protected:
  CLabelEditor m_editor{m_config};
};

TEST_F(LabelEditorTest, NewClientGetsFreshRecordsOfItsClass) {
  // Set before the clients are added, so that a 7 in client 1 can only be a copy of the default
  // block; client 2 must show 10 instead.
  m_config.SelectorAssignments().Default().selectorsPerRow = 7;
  AddClient(1, 10);   // panel: selectors from the default block
  AddClient(2, 101);  // SIP: empty selectors, SIP default options
  EXPECT_EQ(m_config.SelectorAssignments().Get(1)->selectorsPerRow, 7);
  EXPECT_EQ(m_config.SelectorAssignments().Get(2)->selectorsPerRow, 10);
  EXPECT_EQ(m_config.SelectorAssignments().Get(2)->activationLabel, -1);
  EXPECT_EQ(std::memcmp(m_config.ClientOptions().Get(2), &m_config.ClientOptions().SipDefault(), 550), 0);
  EXPECT_EQ(std::memcmp(m_config.AudioSettings().Get(1), &m_config.AudioSettings().Default(), 50), 0);
  // Label reports are keyed by the distance from kFirstLabelId, not by the id itself; the summary
  // item takes -1 as its index.
  EXPECT_TRUE(Took(ChangeItem::Label, ClientId(2) - kFirstLabelId));
  EXPECT_TRUE(Took(ChangeItem::SomeLabel, -1));
}

// The fault of the old code: a client index must report under the client's label id.
TEST_F(LabelEditorTest, ARecordSentWithAClientIndexIsReportedUnderTheClientsLabel) {
  AddClient(3, 10);
  // Adding the client reported this label too, so without the reset the check after the edit would
  // prove nothing.
  ForgetChanges();
  tagLabelInfo r = *m_config.GetLabelRecord(3);
  SetWideField(r.selectorName, "Desk 3");
  ASSERT_TRUE(m_editor.SetLabelRecord(3, &r, sizeof r));
  EXPECT_EQ(m_config.GetLabelText(3, 0, false), "Desk 3");
  EXPECT_TRUE(Took(ChangeItem::Label, ClientId(3) - kFirstLabelId));

  // A new client addressed by its index takes the id its record carries.
  const tagLabelInfo fresh = LabelRecord(ClientId(4), kKindClient, 4, 12);
  ASSERT_TRUE(m_editor.SetLabelRecord(4, &fresh, sizeof fresh));
  EXPECT_EQ(m_config.ResolveLabelId(4), ClientId(4));
}

TEST_F(LabelEditorTest, RecordsThatDoNotDescribeTheirLabelAreRefused) {
  AddClient(3, 10);
  AddPartyLine(1);
  ForgetChanges();
  struct Case {
    const char* name;
    int label;
    tagLabelInfo record;
    std::size_t size;
  };
  auto client3 = *m_config.GetLabelRecord(3);
  // Each row made with this differs from the stored record of client 3 in one field, so a refusal
  // can only come from that field.
  auto with = [&](void (*edit)(tagLabelInfo&)) {
    tagLabelInfo r = client3;
    edit(r);
    return r;
  };
  // A label that exists must keep its id, kind and number; a new one needs an id in range, a
  // number its table can hold and an identity nobody holds. Label 21003, for example, claims
  // client number 3, which ClientId(3) already has. In the row for index 5 the record says number
  // 6, so index and record disagree.
  const Case cases[] = {
      {"other id than the label's", ClientId(3), with([](tagLabelInfo& r) { r.labelId = 20099; }), 300},
      {"free record", ClientId(3), with([](tagLabelInfo& r) { r.labelId = -1; }), 300},
      {"moved to another number", ClientId(3), with([](tagLabelInfo& r) { r.labelIndex = 4; }), 300},
      {"moved to another kind", ClientId(3), with([](tagLabelInfo& r) { r.labelCategory = 2; }), 300},
      {"unknown client type", ClientId(3), with([](tagLabelInfo& r) { r.labelType = 99; }), 300},
      {"too long", ClientId(3), client3, 301},
      {"no identity", ClientId(3), client3, 7},
      {"new client beyond the table", 21500, LabelRecord(21500, kKindClient, 1500, 10), 300},
      {"new label taking a held identity", 21003, LabelRecord(21003, kKindClient, 3, 10), 300},
      {"new label with an id out of range", 30000, LabelRecord(30000, kKindClient, 5, 10), 300},
      {"client index with another number", 5, LabelRecord(ClientId(5), kKindClient, 6, 10), 300},
      {"index above the clients", 1500, LabelRecord(21500, kKindClient, 1500, 10), 300},
      {"new party line beyond the table", 25060, LabelRecord(25060, kKindPartyLine, 60, 0), 300},
  };
  const int count = m_config.RecordCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(m_editor.SetLabelRecord(c.label, &c.record, c.size));
    EXPECT_EQ(std::memcmp(m_config.GetLabelRecord(3), &client3, sizeof client3), 0);
    EXPECT_EQ(m_config.RecordCount(), count);
    EXPECT_FALSE(Took(ChangeItem::SomeLabel, -1));
  }
}

TEST_F(LabelEditorTest, ClientMovingIntoAnotherClassGetsFreshRecords) {
  AddClient(5, 10);
  // These marks show later whether a table was kept or renewed: 3 selectors, a timeout of 1234 and
  // one volume gain.
  m_config.SelectorAssignments().Get(5)->selectorCount = 3;
  m_config.ClientOptions().Panel(5)->connectionTimeoutMs = 1234;
  ASSERT_TRUE(m_config.SetSelectorVolumeGain(5, 10001, 2));
  ForgetChanges();

  EditLabel(5, [](tagLabelInfo& r) { r.labelType = 12; });  // panel to panel keeps its records
  EXPECT_EQ(m_config.SelectorAssignments().Get(5)->selectorCount, 3);
  EXPECT_FALSE(Took(ChangeItem::SelectorAssignments, 5));

  EditLabel(5, [](tagLabelInfo& r) { r.labelType = 101; });  // panel to SIP
  EXPECT_EQ(m_config.SelectorAssignments().Get(5)->selectorCount, 0);
  EXPECT_EQ(m_config.SelectorAssignments().Get(5)->selectorsPerRow, 10);
  EXPECT_EQ(std::memcmp(m_config.ClientOptions().Get(5), &m_config.ClientOptions().SipDefault(), 550), 0);
  EXPECT_EQ(m_config.GetSelectorVolumeGainsRecord(5)->count, 0);
  for (ChangeItem item : {ChangeItem::SelectorAssignments, ChangeItem::SelectorVolumeGains, ChangeItem::ClientOptions,
                          ChangeItem::AudioSettings}) {
    EXPECT_TRUE(Took(item, 5)) << static_cast<int>(item);
    EXPECT_TRUE(Took(SummaryOf(item), -1)) << static_cast<int>(item);
  }
  for (ClientFlag flag : {ClientFlag::Options, ClientFlag::Audio, ClientFlag::Selectors, ClientFlag::SelectorVolume}) {
    EXPECT_TRUE(Flag(flag, 5));
  }
  // Into Portlink is no move into another class, but the options change
  // layout: the SIP bytes must not be read as panel options.
  m_config.SelectorAssignments().Get(5)->selectorCount = 2;
  ForgetChanges();
  EditLabel(5, [](tagLabelInfo& r) { r.labelType = 50; });
  // The move to SIP emptied the block, so the count of 2 set above tells a kept block from a fresh
  // one.
  EXPECT_EQ(m_config.SelectorAssignments().Get(5)->selectorCount, 2);
  EXPECT_FALSE(Took(ChangeItem::SelectorAssignments, 5));
  EXPECT_EQ(std::memcmp(m_config.ClientOptions().Get(5), &m_config.ClientOptions().PanelDefault(), 550), 0);
  EXPECT_TRUE(Took(ChangeItem::ClientOptions, 5));
  EXPECT_TRUE(Flag(ClientFlag::Options, 5));

  // Portlink to Portlink keeps the options; RTSP to Portlink renews them.
  m_config.ClientOptions().Panel(5)->connectionTimeoutMs = 4321;
  ForgetChanges();
  EditLabel(5, [](tagLabelInfo& r) { r.labelType = 51; });
  EXPECT_EQ(m_config.ClientOptions().Panel(5)->connectionTimeoutMs, 4321);
  EXPECT_FALSE(Took(ChangeItem::ClientOptions, 5));
  EditLabel(5, [](tagLabelInfo& r) { r.labelType = kRtspVideoSourceType; });
  // Without a changed byte the comparison with the panel defaults could pass even if the options
  // were left alone.
  m_config.ClientOptions().Get(5)->bytes[30] = 0x5A;
  ForgetChanges();
  EditLabel(5, [](tagLabelInfo& r) { r.labelType = 50; });
  EXPECT_EQ(std::memcmp(m_config.ClientOptions().Get(5), &m_config.ClientOptions().PanelDefault(), 550), 0);
  EXPECT_TRUE(Took(ChangeItem::ClientOptions, 5));
}

TEST_F(LabelEditorTest, NewlySetTemplatesAreAppliedAtOnce) {
  AddClient(7, 10);
  AddClient(8, 10);
  m_config.AudioSettings().Get(7)->codec = 10;
  m_config.ClientOptions().Panel(7)->connectionTimeoutMs = 777;
  ForgetChanges();
  // The audio template is client 7, so codec 10 must arrive in client 8 within this one call. The
  // options template is client 8 itself, so no options change may be reported.
  EditLabel(8, [](tagLabelInfo& r) {
    r.audioSettingsTemplate = static_cast<std::int16_t>(ClientId(7));
    r.clientOptionsTemplate = static_cast<std::int16_t>(ClientId(8));  // itself: nothing to copy
  });
  EXPECT_EQ(m_config.AudioSettings().Get(8)->codec, 10);
  EXPECT_NE(m_config.ClientOptions().Panel(8)->connectionTimeoutMs, 777);
  EXPECT_TRUE(Took(ChangeItem::AudioSettings, 8));
  EXPECT_TRUE(Flag(ClientFlag::Audio, 8));
  EXPECT_FALSE(Took(ChangeItem::ClientOptions, 8));

  ForgetChanges();
  // The source now differs from the copy: if the edit copied again, client 8 would show 11 instead
  // of 10.
  m_config.AudioSettings().Get(7)->codec = 11;
  EditLabel(8, [](tagLabelInfo& r) { SetWideField(r.description, "unchanged template"); });
  EXPECT_EQ(m_config.AudioSettings().Get(8)->codec, 10) << "an unchanged template is not applied again";
}

TEST_F(LabelEditorTest, LabelMinusOneEmptiesTheList) {
  AddClient(1, 10);
  AddPartyLine(0);
  // With label -1 the call needs no record: a null pointer and size 0 are accepted, and clients
  // and party lines go alike.
  ASSERT_TRUE(m_editor.SetLabelRecord(-1, nullptr, 0));
  EXPECT_EQ(m_config.RecordCount(), 0);
  EXPECT_EQ(m_config.ResolveLabelId(1), kNoLabel);
}

TEST_F(LabelEditorTest, DeletingALabelRemovesEveryEntryShowingIt) {
  AddClient(1, 10);
  AddClient(2, 10);
  const std::int16_t pl = AddPartyLine(0);
  CSelectorEditor selectors(m_config);
  int position = -1;
  // Index 1 comes twice, so its block holds party line, client 2, party line, client 2. The insert
  // writes the place it used back into position, so -1 is set again before each call to append.
  for (int index : {1, 1, 2, -1}) {
    position = -1;
    ASSERT_TRUE(selectors.InsertSelectorAssignment(index, position, pl, kSelectorTalk));
    position = -1;
    ASSERT_TRUE(selectors.InsertSelectorAssignment(index, position, ClientId(2), kSelectorListen));
  }
  ForgetChanges();
  ASSERT_TRUE(m_editor.DeleteLabelAndReferences(pl));
  for (int index : {1, 2, -1}) {
    EXPECT_EQ(selectors.FindSelectorPosition(index, pl, 0xFF), -1) << index;
    EXPECT_GE(selectors.FindSelectorPosition(index, ClientId(2), kSelectorListen), 0) << index;
  }
  // Four entries less the two for the party line: both must go, not just the first one found.
  EXPECT_EQ(m_config.SelectorAssignments().Get(1)->selectorCount, 2);
  EXPECT_EQ(m_config.ResolveLabelId(pl), kNoLabel);
  EXPECT_TRUE(Took(ChangeItem::SelectorAssignments, 1));
  EXPECT_FALSE(m_editor.DeleteLabelAndReferences(pl)) << "already gone";
}

TEST_F(LabelEditorTest, RandomRecordsNeverCorruptTheList) {
  AddClient(1, 10);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "SEED=" << seed);
  std::mt19937 random(seed);
  for (int round = 0; round < 3000; ++round) {
    // Ids come from only 40 values and numbers run from -100 to 1099, so records often collide,
    // change identity or fall outside the tables.
    tagLabelInfo r = LabelRecord(20000 + static_cast<int>(random() % 40), static_cast<int>(random() % 6),
                                 static_cast<int>(random() % 1200) - 100, static_cast<int>(random() % 256));
    r.systemType = static_cast<std::uint8_t>(random() % 4);
    r.systemIndex = static_cast<std::uint8_t>(random() % 40);
    r.selectorAssignmentsTemplate = static_cast<std::int16_t>(20000 + random() % 40);
    // About one call in three uses an index from 0 to 1099 instead of the record's id. Half of the
    // calls pass the full size, the others 0 to 319, which can exceed the record and must then be
    // refused before its end is passed.
    const int label = random() % 3 == 0 ? static_cast<int>(random() % 1100) : r.labelId;
    (void)m_editor.SetLabelRecord(label, &r, random() % 2 ? sizeof r : random() % 320);
  }
  // Every record the list holds resolves back to itself and its identity.
  for (int slot = 0; slot < m_config.RecordCount(); ++slot) {
    const tagLabelInfo* r = m_config.RecordAtSlot(slot);
    if (r->labelId == kNoLabel) continue;
    // If two slots held the same id, the lookup could return only one of them and the other slot
    // would fail here.
    ASSERT_EQ(m_config.GetListIndex(r->labelId), slot);
    // A record whose system and kind have no index table cannot be looked up by its identity, so
    // it is left out of this check.
    if (CLabelIndexTables::HasTable(r->systemType, r->systemIndex, r->labelCategory)) {
      ASSERT_EQ(m_config.GetLabelId(r->systemType, r->systemIndex, r->labelCategory, r->labelIndex), r->labelId);
    }
  }
}

}  // namespace
}  // namespace orun
