/*
 * Checks the client's configuration tables by storing records as raw bytes with a size, then
 * reading them back through the typed getters. The fixture gives each of its tests new tables, so
 * the order of calls matters only inside one test. Labels come first where selectors are looked up
 * by client index, because that lookup goes through the label index. The later tests turn to
 * refused input and then to random bytes, where the check is that the index and the records still
 * agree with each other.
 */
#include "client/CClientConfigurationData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/LabelTypeNames.h"
#include "client/tests/ClientTablesSupport.h"
#include "common/records/UserInterfaceColors.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::LabelRecord;
using test::SelectorBlockBytes;

// Store and IdOf are the two ends of most label tests: one puts a record in, the other asks the
// index which label now has a given identity.
class ClientTablesTest : public testing::Test {
 protected:
  std::unique_ptr<CClientConfigurationData> m_tables = std::make_unique<CClientConfigurationData>();

  // Passes the record's own id as the label, so the two agree. A test that needs them to differ
  // calls SetLabelRecord itself.
  bool Store(const tagLabelInfo& record) { return m_tables->SetLabelRecord(record.labelId, &record, sizeof record); }
  // An identity is the four values together, and -1 means that no label has it. The list is
  // reached only inside the callback given to ReadLabels, whose result ReadLabels hands back.
  std::int16_t IdOf(int category, int systemIndex, int kind, int number) const {
    return m_tables->ReadLabels(
        [&](const CLabelList& labels) { return labels.GetLabelId(category, systemIndex, kind, number); });
  }
};

// Kinds count from 0 while the Delec names count from 1, so kind 5 is channel 6 and kind 63 the
// last, channel 64. The cases sit on both sides of each table's end: Delec 63 and 64, RTS 8 and 9,
// local 2 and 3.
TEST(ClientLabelTypeNames, NamesByIdentityAndClientType) {
  struct Case {
    int category, kind, clientType;
    bool longName;
    const char* expected;
  };
  const Case cases[] = {
      {kSystemDelec, 5, 0, true, "Delec Channel 6"},
      {kSystemDelec, 63, 0, false, "Delec Channel 64"},
      {kSystemDelec, 64, 0, true, "INVALID LABEL TYPE"},
      {kSystemRts, 2, 0, true, "RTS IFB"},
      {kSystemRts, 8, 0, true, "RTS IFB with Auto-Table"},
      {kSystemRts, 9, 0, true, "INVALID LABEL TYPE"},
      {kSystemLocal, 0, 99, true, "INVALID LABEL TYPE"},
      {kSystemLocal, 0, 255, true, "INVALID LABEL TYPE"},
      {kSystemLocal, 0, 10, true, "Orun Deskset: Windows Desktop"},
      {kSystemLocal, 0, 102, false, "SIP: Softphone"},
      {kSystemLocal, 1, 0, true, "Party Line"},
      {kSystemLocal, 2, 0, false, "Fixed Group"},
      {kSystemLocal, 3, 0, true, "INVALID LABEL TYPE"},
      {3, 0, 0, true, "INVALID LABEL TYPE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLabelTypeName(c.category, c.kind, c.clientType, c.longName), c.expected)
        << c.category << "/" << c.kind << "/" << c.clientType;
  }
}

// An alpha of 0 gives 0 whatever the colour, as 0x00FF0000 shows. With any other alpha in the
// cases the low 24 bits remain, 0x80123456 giving 0x123456, except that black becomes 0x010101 and
// so stays distinct from the 0 of a transparent colour.
TEST(ClientColours, StripColorAlpha) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x00FF0000u, 0},        {0xFF000000u, 0x010101u}, {0x80123456u, 0x123456u},
      {0x01000000u, 0x010101u}, {0x00000000u, 0},        {0xFFFFFFFFu, 0xFFFFFFu},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripColorAlpha(in), out) << std::hex << in;
}

// One set of tables is built up step by step here: the labels stored first are the ones the legacy
// indexes and the selector searches below resolve to.
TEST_F(ClientTablesTest, EdgeCasesOfTheClientOperations) {
  // Labels: client 5, party line 10, fixed group 10, a Delec key.
  ASSERT_TRUE(Store(LabelRecord(10000, kSystemLocal, 0, kKindClient, 5, 101)));
  ASSERT_TRUE(Store(LabelRecord(10001, kSystemLocal, 0, kKindPartyLine, 10)));
  ASSERT_TRUE(Store(LabelRecord(10002, kSystemLocal, 0, kKindFixedGroup, 10)));
  ASSERT_TRUE(Store(LabelRecord(10003, kSystemDelec, 1, 5, 7)));

  // Client 5 was stored with client type 101, and that type, not the client's number, picks the
  // text. Label 10004 was not stored, so it gets the invalid text.
  EXPECT_EQ(m_tables->GetLabelTypeText(10000, false), "SIP: Telephone Interface");
  EXPECT_EQ(m_tables->GetLabelTypeText(10003, true), "Delec Channel 6");
  EXPECT_EQ(m_tables->GetLabelTypeText(10004, true), "INVALID LABEL TYPE");
  EXPECT_TRUE(m_tables->IsPartyLineLabel(10001));
  EXPECT_FALSE(m_tables->IsPartyLineLabel(10002));
  EXPECT_TRUE(m_tables->IsFixedGroupLabel(10002));

  struct Legacy {
    int bit;
    int expected;
  };
  for (const Legacy& c : {Legacy{210, 10001}, Legacy{260, 10002}, Legacy{5, 10000}, Legacy{249, -1},
                          Legacy{300, -1}, Legacy{-1, -1}}) {
    EXPECT_EQ(m_tables->LabelFromLegacyIndex(c.bit), c.expected) << c.bit;
  }

  // The one selector block: any client index reads it.
  const std::vector<std::uint8_t> block = SelectorBlockBytes(
      {{10001, 2}, {10000, 1}, {10002, 3}, {10000, 2}, {10000, 3}, {10000, 1}}, 8);
  // The block holds six entries at 8 per row. Label 10000 stands at positions 1, 3, 4 and 5 with
  // types 1, 2, 3 and 1, which the searches below step through.
  ASSERT_TRUE(m_tables->SetSelectorAssignmentsRecord(block.data(), block.size()));
  EXPECT_EQ(m_tables->GetSelectorsPerRow(37), m_tables->GetSelectorsPerRow(0));
  EXPECT_EQ(m_tables->GetSelectorsPerRow(37), 8);
  EXPECT_EQ(m_tables->GetSelectorLabelId(37, 2), 10002);
  EXPECT_EQ(m_tables->GetSelectorCount(37), 6);
  // The last two arguments are the position to search after and the last position allowed, -1
  // meaning no bound. Type 1 also accepts type 3, so from position 1 the search passes the type 2
  // entry at 3 and stops at 4.
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 10000, 1, -1, -1), 1) << "first talk or talk-and-listen key";
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 10000, 1, 1, -1), 4);
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 5, 2, -1, -1), 3) << "a client index names its label";
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 10000, 0, -1, -1), -1);
  // The end bound is inclusive: after 4 and up to 4 leaves nothing, while up to 5 finds position
  // 5. After 1 and up to 3 meets only another label and a type 2 entry.
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 10000, 1, 4, 4), -1);
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 10000, 1, 4, 5), 5);
  EXPECT_EQ(m_tables->FindNextSelectorForLabel(0, 10000, 1, 1, 3), -1);
  EXPECT_EQ(m_tables->GetSelectorType(2), 3);
  EXPECT_EQ(m_tables->GetSelectorType(-1), -1);
  // Six entries occupy positions 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(m_tables->GetSelectorType(6), -1);

  // System options and user-interface settings.
  tagSystemOptions options{};
  // A stored port of 0 reads back as the default, 8554 or 8080; the 9554 stored further down is
  // returned as it is.
  options.lumicastRtspPort = 0;
  options.lumicastRtspOverHttpPort = 0;
  options.primaryServerAddress = 0x0100007F;
  options.delecOratisInterface = 0x0200000A;
  ASSERT_TRUE(m_tables->SetSystemOptions(&options, sizeof options));
  EXPECT_EQ(m_tables->GetLumicastRtspPort(), 8554);
  EXPECT_EQ(m_tables->GetLumicastHttpPort(), 8080);
  // The options set no address for this interface. The argument decides what happens then: false
  // reports 0, true falls back to the primary server's address.
  EXPECT_EQ(m_tables->GetTelexTrunkMasterInterface(false), 0u);
  EXPECT_EQ(m_tables->GetTelexTrunkMasterInterface(true), 0x0100007Fu);
  // This interface has an address of its own, which wins over the fallback even with true.
  EXPECT_EQ(m_tables->GetDelecOratisInterface(true), 0x0200000Au);
  options.lumicastRtspPort = 9554;
  ASSERT_TRUE(m_tables->SetSystemOptions(&options, sizeof options));
  EXPECT_EQ(m_tables->GetLumicastRtspPort(), 9554);

  tagUserInterfaceSettings ui;
  // The current record is read first and then changed, so the settings the test does not name keep
  // their values when the whole record is stored again.
  ASSERT_EQ(m_tables->GetUserInterfaceSettingsRecord(ui), 200u);
  ui.topBorderBackgroundColor = 0xFF000001u;
  ui.bottomBorderBackgroundColor = 0xFF000002u;
  ui.disabledTextBackgroundColor = 0xFF000009u;
  ASSERT_TRUE(m_tables->SetUserInterfaceSettings(&ui, sizeof ui));
  EXPECT_EQ(m_tables->GetUserInterfaceColor(0), 0xFF000001u);
  EXPECT_EQ(m_tables->GetUserInterfaceColor(1), 0xFF000002u);
  EXPECT_EQ(m_tables->GetUserInterfaceColor(8), 0xFF000009u);
  // Colour indexes run from 0 to 8; one outside that range, on either side, gets colour 0.
  EXPECT_EQ(m_tables->GetUserInterfaceColor(9), 0xFF000001u);
  EXPECT_EQ(m_tables->GetUserInterfaceColor(-1), 0xFF000001u);

  // A SIP client's options: 250 bytes in this build, the streaming method at 21.
  tagClientOptions slot{};
  slot.bytes[21] = 2;
  // A different value at byte 0 makes a read from the wrong offset show up as 7 instead of 2.
  slot.bytes[0] = 7;
  ASSERT_TRUE(m_tables->SetClientOptions(5, &slot, sizeof slot));
  tagClientOptions copy;
  EXPECT_EQ(m_tables->GetClientOptionsRecord(5, copy), 250u);
  std::uint8_t method = 0;
  ASSERT_TRUE(m_tables->GetRtspStreamingMethod(5, method));
  EXPECT_EQ(method, 2);
}

// The index maps an identity to a label, so a label that changes identity must give up its old
// entry as well as gain a new one. Otherwise client 3 would still lead to label 10007 after that
// label became client 4.
TEST_F(ClientTablesTest, ALabelReSentWithANewIdentityIsFoundByThatIdentityOnly) {
  ASSERT_TRUE(Store(LabelRecord(10007, kSystemLocal, 0, kKindClient, 3, 10)));
  ASSERT_EQ(IdOf(kSystemLocal, 0, kKindClient, 3), 10007);
  tagLabelInfo moved = LabelRecord(10007, kSystemLocal, 0, kKindClient, 4, 12);
  SetWideField(moved.selectorName, "Moved");
  ASSERT_TRUE(Store(moved));
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 4), 10007);
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 3), -1);
  EXPECT_EQ(m_tables->ReadLabels([](const CLabelList& l) { return l.GetLabelText(4, 0, true); }), "Moved");
  // The count stays at 1, since storing a known label id again replaces its record and adds none.
  EXPECT_EQ(m_tables->ReadLabels([](const CLabelList& l) { return l.LocalKindCount(kKindClient); }), 1);

  // An old entry that already names another label stays that label's.
  ASSERT_TRUE(Store(LabelRecord(10008, kSystemLocal, 0, kKindClient, 4, 10)));
  // Client 4 belongs to label 10008 by now. When 10007 moves on to client 6, clearing its old
  // entry must first check who holds it, or 10008 could no longer be found.
  ASSERT_TRUE(Store(LabelRecord(10007, kSystemLocal, 0, kKindClient, 6, 10)));
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 4), 10008);
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 6), 10007);

  // Label -1 (and 0xFFFF) starts a new list.
  EXPECT_TRUE(m_tables->SetLabelRecord(0xFFFF, nullptr, 0));
  // The reset call carries no record at all, and it must empty the index together with the
  // records.
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 6), -1);
  EXPECT_EQ(m_tables->ReadLabels([](const CLabelList& l) { return l.RecordCount(); }), 0);
}

// A record with id -1 is a gap in the list: it must neither end the list nor be indexed, so the
// RTS label behind it is still found.
TEST_F(ClientTablesTest, AWholeLabelListIsStoredAndIndexed) {
  const tagLabelInfo records[] = {LabelRecord(10004, kSystemLocal, 0, kKindClient, 2, 10),
                                  LabelRecord(-1, 0, 0, 0, 0),
                                  LabelRecord(10010, kSystemRts, 3, 1, 44)};
  ASSERT_TRUE(m_tables->SetLabelList(3, records, sizeof records));
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 2), 10004);
  EXPECT_EQ(IdOf(kSystemRts, 3, 1, 44), 10010);
  // The next id is one above the highest in use, 10010, and not 10000 plus the three records.
  EXPECT_EQ(m_tables->ReadLabels([](const CLabelList& l) { return l.NextLabelId(); }), 10011);
  // Rebuilding the index from the records alone must lead to the same answers as the index built
  // while storing.
  m_tables->RebuildIndexTables();
  EXPECT_EQ(IdOf(kSystemRts, 3, 1, 44), 10010);
}

// The position argument works both ways: -1 asks for the end of the list, and on return it holds
// the place where the entry landed.
TEST_F(ClientTablesTest, SelectorEditingKeepsTheLimitAndTheFieldSetters) {
  int position = -1;
  ASSERT_TRUE(m_tables->InsertSelectorAssignment(0, position, 10001, 3));
  EXPECT_EQ(position, 0);
  position = 0;
  // Inserting at 0 pushes the entry already there, 10001, down to position 1.
  ASSERT_TRUE(m_tables->InsertSelectorAssignment(0, position, 10002, 1));
  EXPECT_EQ(m_tables->GetSelectorLabelId(0, 0), 10002);
  EXPECT_EQ(m_tables->GetSelectorLabelId(0, 1), 10001);
  ASSERT_TRUE(m_tables->SetSelectorFields(1, 10003, 2, true, false, true));
  SelectorEntryInfo info;
  // The block is shared by all clients, so client index 9 reads the entry that was set without
  // naming a client.
  ASSERT_TRUE(m_tables->GetSelectorAssignment(9, 1, info));
  EXPECT_EQ(info.labelId, 10003);
  EXPECT_EQ(info.type, 2);
  EXPECT_TRUE(info.latchDisable);
  EXPECT_FALSE(info.ifbDestination);
  EXPECT_TRUE(info.isoDestination);
  // Position -1 is accepted without effect, so true does not mean that an entry changed; the next
  // line checks that 10003 is still in place.
  EXPECT_TRUE(m_tables->SetSelectorFields(-1, 10005, 1, false, false, false));
  EXPECT_EQ(m_tables->GetSelectorLabelId(0, 1), 10003);
  ASSERT_TRUE(m_tables->RemoveSelectorAssignment(0, 0));
  EXPECT_EQ(m_tables->GetSelectorCount(0), 1);
  EXPECT_EQ(m_tables->GetSelectorLabelId(0, 0), 10003);

  test::CTraceCapture trace;
  while (m_tables->GetSelectorCount(0) < kMaxSelectors) {
    position = -1;
    ASSERT_TRUE(m_tables->InsertSelectorAssignment(0, position, 10001, 1));
  }
  position = 3;
  // A full list also returns true. The caller learns that nothing went in from the position, which
  // comes back as -1.
  EXPECT_TRUE(m_tables->InsertSelectorAssignment(0, position, 10001, 1));
  EXPECT_EQ(position, -1);
  EXPECT_EQ(m_tables->GetSelectorCount(0), kMaxSelectors);
}

// The target position is meant as it was before the removal. Moving 2 onto 5 takes entry 2 out,
// which shifts the old position 5 to 4, and the entry goes in there: 0, 1, 3, 4, 2, 5. Moving 4
// onto 1 shifts nothing ahead of the target, so it lands at 1.
TEST_F(ClientTablesTest, AMoveIsARemovalThenAnInsertionOfAllTenBytes) {
  struct Case {
    const char* what;
    int from, to, landed;
    std::vector<int> order;  // label ids less 10000 afterwards
  } const cases[] = {
      {"2 onto 5 lands at 4: the later entries moved down", 2, 5, 4, {0, 1, 3, 4, 2, 5}},
      {"4 onto 1 lands at 1", 4, 1, 1, {0, 4, 1, 2, 3, 5}},
      {"onto itself changes nothing", 3, 3, 3, {0, 1, 2, 3, 4, 5}},
      {"to the count puts it last", 0, 6, 5, {1, 2, 3, 4, 5, 0}},
      {"past the count puts it last", 1, 900, 5, {0, 2, 3, 4, 5, 1}},
      {"a source past the count moves nothing", 6, 0, -1, {0, 1, 2, 3, 4, 5}},
      {"no source moves nothing", -1, 0, -1, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> block =
        SelectorBlockBytes({{10000, 1}, {10001, 2}, {10002, 3}, {10003, 1}, {10004, 2}, {10005, 3}});
    // Each case starts from the same six entries, so one move does not affect the next case.
    ASSERT_TRUE(m_tables->SetSelectorAssignmentsRecord(block.data(), block.size()));
    // The moved entry carries flags the others do not have.
    const int marked = c.landed >= 0 ? c.from : 0;
    // A case that moves nothing may have a source outside the list, so entry 0 is marked instead.
    // The label id is kept as it was, which leaves the order check unaffected.
    ASSERT_TRUE(m_tables->SetSelectorFields(marked, 10000 + marked, 3, true, true, true));
    test::CTraceCapture trace;
    EXPECT_EQ(m_tables->MoveSelectorAssignment(0, c.from, c.to), c.landed) << c.what;
    ASSERT_EQ(m_tables->GetSelectorCount(0), 6) << c.what;
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) order.push_back(m_tables->GetSelectorLabelId(0, i) - 10000);
    EXPECT_EQ(order, c.order) << c.what;
    // With nothing moved there is no landing position to look at.
    if (c.landed < 0) continue;
    SelectorEntryInfo info;
    ASSERT_TRUE(m_tables->GetSelectorAssignment(0, c.landed, info));
    EXPECT_EQ(info.type, 3) << c.what << ": the type went with it";
    EXPECT_TRUE(info.latchDisable && info.ifbDestination && info.isoDestination) << c.what << ": and the flags";
  }
}

// A gain of 0 removes the label's entry rather than storing a zero, so after three calls only
// 10002 remains.
TEST_F(ClientTablesTest, GainsFollowTheServersRulesWithoutDefaults) {
  ASSERT_TRUE(m_tables->SetSelectorVolumeGain(10001, 3));
  ASSERT_TRUE(m_tables->SetSelectorVolumeGain(10002, -2));
  ASSERT_TRUE(m_tables->SetSelectorVolumeGain(10001, 0));
  // Starts at a value not stored anywhere here, so a getter that leaves it alone is noticed.
  std::int16_t gain = 9;
  ASSERT_TRUE(m_tables->GetSelectorVolumeGain(10002, gain));
  EXPECT_EQ(gain, -2);
  tagSelectorVolumeGains gains;
  // The returned size is 2 bytes for the count plus 4 for each label and gain pair: 6 with one
  // entry, 2 once the list is cleared.
  EXPECT_EQ(m_tables->GetSelectorVolumeGainList(gains), 6u);
  EXPECT_EQ(gains.entries[0].labelId, 10002);
  m_tables->ClearSelectorVolumeGains();
  EXPECT_EQ(m_tables->GetSelectorVolumeGainList(gains), 2u);

  tagAudioSettings audio{};
  audio.outputLevelGainStep = 4;
  ASSERT_TRUE(m_tables->SetAudioSettings(12, &audio, sizeof audio));
  std::uint8_t step = 0;
  // The return value tells whether the step equals the default, not whether the read worked; the
  // step itself is filled in either way, as the 4 below shows.
  EXPECT_FALSE(m_tables->GetClientAudioOutputLevelGainStep(12, step)) << "never equal to a default";
  EXPECT_EQ(step, 4);
  EXPECT_EQ(m_tables->GetAudioSettingsRecord(-1, audio), 0u) << "no default record";
}

// Values from the wire that must be refused without a change.
TEST_F(ClientTablesTest, BadInputsAreRefusedAndChangeNothing) {
  test::CTraceCapture trace;
  // One good label is in place beforehand, so the checks after the loop can tell a refusal from a
  // change: the record count stays 1 and the label keeps its identity, even after the refused
  // attempt to move it.
  ASSERT_TRUE(Store(LabelRecord(10000, kSystemLocal, 0, kKindClient, 0, 10)));
  const tagLabelInfo good = LabelRecord(10001, kSystemLocal, 0, kKindPartyLine, 1);
  struct LabelCase {
    const char* what;
    int label;
    tagLabelInfo record;
    std::size_t size;
  };
  // Each case spoils one thing: the id, the agreement between the id argument and the record, the
  // size (a record is 300 bytes), or an identity that has no place in the index tables. The last
  // one targets the label already stored, so a refusal must come before its old record is touched.
  const LabelCase labels[] = {
      {"id below the range", 9999, LabelRecord(9999, 0, 0, 1, 1), 300},
      {"id above the range", 30000, LabelRecord(30000, 0, 0, 1, 1), 300},
      {"record carries another id", 10001, LabelRecord(10002, 0, 0, 1, 1), 300},
      {"too large", 10001, good, 301},
      {"no identity", 10001, good, 7},
      {"no data", 10001, good, 0},
      {"local system outside the tables", 10001, LabelRecord(10001, 0, 32, 1, 1), 300},
      {"party line outside the table", 10001, LabelRecord(10001, 0, 0, 1, 50), 300},
      {"RTS kind outside the tables", 10001, LabelRecord(10001, 1, 0, 9, 0), 300},
      {"Delec key outside the table", 10001, LabelRecord(10001, 2, 5, 63, 200), 300},
      {"unknown category", 10001, LabelRecord(10001, 3, 0, 0, 0), 300},
      {"existing label moved outside the tables", 10000, LabelRecord(10000, 0, 0, 0, 1000), 300},
  };
  for (const LabelCase& c : labels) {
    EXPECT_FALSE(m_tables->SetLabelRecord(c.label, &c.record, c.size)) << c.what;
  }
  EXPECT_EQ(IdOf(kSystemLocal, 0, kKindClient, 0), 10000);
  EXPECT_EQ(m_tables->ReadLabels([](const CLabelList& l) { return l.RecordCount(); }), 1);

  const tagLabelInfo list[2] = {good, good};
  // Two records need 600 bytes, so 599 is one short.
  EXPECT_FALSE(m_tables->SetLabelList(2, list, 599));
  EXPECT_FALSE(m_tables->SetLabelList(-1, list, 0));
  // The byte count matches the record count here, so the count alone must cause the refusal. It
  // must do so before a record is read, because the array holds only two.
  EXPECT_FALSE(m_tables->SetLabelList(20001, list, 20001u * 300));
  const tagSystemListItem systems[2] = {};
  EXPECT_FALSE(m_tables->SetSystemList(2, systems, 100));
  // Again size and count agree, at 100 bytes for each system, and only the count of 97 is too
  // high.
  EXPECT_FALSE(m_tables->SetSystemList(97, systems, 9700));
  EXPECT_EQ(m_tables->ReadLabels([](const CLabelList& l) { return l.RecordCount(); }), 1);

  // Selector blocks whose count does not match the bytes or the limit.
  std::vector<std::uint8_t> block = SelectorBlockBytes({{10000, 1}, {10000, 2}});
  // The first size cuts off the last byte of the second entry; 27 bytes do not reach the entries
  // at all.
  EXPECT_FALSE(m_tables->SetSelectorAssignmentsRecord(block.data(), block.size() - 1));
  EXPECT_FALSE(m_tables->SetSelectorAssignmentsRecord(block.data(), 27));
  // The count is a 16-bit value at byte 24, low byte first: 0x4D and 0x04 make 0x044D, which is
  // 1101.
  block[24] = 0x4D;  // count 1101
  block[25] = 0x04;
  EXPECT_FALSE(m_tables->SetSelectorAssignmentsRecord(block.data(), block.size()));
  block[24] = 0xFF;  // count -1
  block[25] = 0xFF;
  EXPECT_FALSE(m_tables->SetSelectorAssignmentsRecord(block.data(), block.size()));
  // None of the refused blocks may leave entries behind, not even those whose first entries were
  // well formed.
  EXPECT_EQ(m_tables->GetSelectorCount(0), 0);

  // Gain lists, records and client indexes.
  const std::int16_t gainCount21[41] = {21};
  EXPECT_FALSE(m_tables->SetSelectorVolumeGainList(gainCount21, sizeof gainCount21));
  const std::int16_t gainCount3[3] = {3, 10000, 1};
  // Three pairs are announced in 6 bytes, which hold just one.
  EXPECT_FALSE(m_tables->SetSelectorVolumeGainList(gainCount3, sizeof gainCount3));
  EXPECT_FALSE(m_tables->SetSelectorVolumeGain(9999, 1));
  // Longer than the largest size passed below, 11029, so even a setter that reads everything it is
  // told to stays inside the array.
  const std::uint8_t bytes[11100] = {};
  // Client indexes run from 0 to 999; these two calls lie just outside, with a size that is not
  // the reason for the refusal.
  EXPECT_FALSE(m_tables->SetClientOptions(1000, bytes, 10));
  EXPECT_FALSE(m_tables->SetClientOptions(-1, bytes, 10));
  EXPECT_FALSE(m_tables->SetClientOptions(3, bytes, 551));
  EXPECT_FALSE(m_tables->SetAudioSettings(3, bytes, 51));
  EXPECT_FALSE(m_tables->SetAudioSettings(-2, bytes, 50));
  EXPECT_FALSE(m_tables->SetSystemOptions(bytes, 401));
  EXPECT_FALSE(m_tables->SetUserInterfaceSettings(bytes, 201));
  EXPECT_FALSE(m_tables->SetSelectorAssignmentsRecord(bytes, 11029));
  EXPECT_FALSE(m_tables->SetSelectorFields(1100, 10000, 1, false, false, false));
  EXPECT_FALSE(m_tables->SetSelectorFields(0, 5, 1, false, false, false));
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  EXPECT_FALSE(m_tables->GetDelecOratisAddress(6, address, port));
  std::string name;
  std::uint16_t checksum = 0;
  EXPECT_FALSE(m_tables->GetUserInterfaceFile(3, name, checksum));
}

// Random blocks through every setter that takes wire data: nothing crashes,
// the tables stay consistent with themselves.
TEST_F(ClientTablesTest, RandomWireDataNeverBreaksTheTables) {
  test::CTraceCapture trace;
  // A fixed seed makes every run use the same sequence, so a failure can be repeated.
  std::mt19937 random(2026);
  std::vector<std::uint8_t> bytes(12000);
  const auto fill = [&] {
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  };
  const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  for (int round = 0; round < 3000; ++round) {
    fill();
    // The upper bound is the buffer's own length, so no size passed on reaches past the data.
    const std::size_t size = static_cast<std::size_t>(pick(0, 12000));
    // The round number picks the setter, so each of the ten gets 300 of the 3000 rounds, mixed
    // with the others on the same tables.
    switch (round % 10) {
      case 0: {
        // Mostly well-formed ids with random identities, so records get in.
        const int label = pick(0, 3) == 0 ? pick(-2, 40000) : pick(10000, 10050);
        // The id is written into the record too, because a record whose id differs from the label
        // argument is refused. A narrow range of 51 ids makes labels overwrite each other often,
        // which exercises the clearing of old index entries.
        std::memcpy(bytes.data(), &label, 2);
        bytes[2] = static_cast<std::uint8_t>(pick(0, 3));
        bytes[3] = static_cast<std::uint8_t>(pick(0, 40));
        (void)m_tables->SetLabelRecord(label, bytes.data(), static_cast<std::size_t>(pick(0, 310)));
        break;
      }
      case 1: (void)m_tables->SetLabelList(pick(-1, 40), bytes.data(), size); break;
      case 2: (void)m_tables->SetSystemList(pick(-1, 120), bytes.data(), size); break;
      case 3: {
        const std::int16_t count = static_cast<std::int16_t>(pick(-5, 1200));
        // A random count would nearly always be refused; one between -5 and 1200 falls on both
        // sides of the limits.
        std::memcpy(bytes.data() + 24, &count, 2);
        (void)m_tables->SetSelectorAssignmentsRecord(bytes.data(), size % 11100);
        break;
      }
      case 4: (void)m_tables->SetSelectorVolumeGainList(bytes.data(), size % 100); break;
      case 5: (void)m_tables->SetClientOptions(pick(-3, 1003), bytes.data(), size % 600); break;
      case 6: (void)m_tables->SetAudioSettings(pick(-3, 1003), bytes.data(), size % 60); break;
      case 7: (void)m_tables->SetSystemOptions(bytes.data(), size % 420); break;
      case 8: (void)m_tables->SetUserInterfaceSettings(bytes.data(), size % 220); break;
      default: (void)m_tables->SetSelectorVolumeGain(pick(9990, 10060), static_cast<std::int16_t>(pick(-9, 9))); break;
    }
  }
  // Every label the index names resolves back to a record with that identity.
  m_tables->ReadLabels([](const CLabelList& labels) {
    // Goes from the records to the index and back, as two records may claim one identity while the
    // index can name only one of them.
    for (int slot = 0; slot < labels.RecordCount(); ++slot) {
      const tagLabelInfo* r = labels.RecordAtSlot(slot);
      if (r->labelId == kNoLabel) continue;
      const std::int16_t id = labels.GetLabelId(r->systemType, r->systemIndex, r->labelCategory, r->labelIndex);
      if (id == kNoLabel) continue;  // a duplicate identity whose entry another label holds
      // This may be a different record from r, so the identity is compared and not the address.
      const tagLabelInfo* named = labels.GetLabelRecord(id);
      // ASSERT_NE would not compile here, since it returns without a value from a callback that
      // returns an int. The if below does the guarding instead.
      EXPECT_NE(named, nullptr);
      if (named) {
        EXPECT_EQ(named->labelIndex, r->labelIndex);
      }
    }
    return 0;
  });
  // Whatever was accepted on the way, the two lists must still be within their fixed capacity.
  EXPECT_LE(m_tables->GetSelectorCount(0), kMaxSelectors);
  tagSelectorVolumeGains gains;
  EXPECT_LE(m_tables->GetSelectorVolumeGainList(gains), sizeof gains);
}

}  // namespace
}  // namespace orun
