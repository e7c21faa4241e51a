/*
 * Exercises CLabelList through its public calls: how label ids, record slots and identities
 * (category, system, kind, number) are tied together, and stay so while labels are created,
 * deleted, walked and loaded from received records. The tests build their own fresh lists, where
 * the first allocated id is 10000, so expected ids and slots can be exact. Fixed cases pin the
 * table edges and the name fallbacks; two seeded random tests then check the same rules against
 * the records or a simple model. A small subclass and a trace capture make change reports and
 * trace lines visible.
 */
#include "common/records/CLabelList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Fragment of the trace line expected when the id counter runs into an id that is already taken;
// the tests count its occurrences.
constexpr const char kAlready[] = "already allocated to Label List Index";

// Fills every slot with RTS ports (31 systems x 9 kinds x 960 numbers is
// more than enough), so the capacity edges can be reached.
void FillAllSlots(CLabelList& list) {
  // Splits n into system, kind and number like digits, so no identity repeats: with 9 x 960 = 8640
  // ports per system, n = 10000 becomes system 1, kind 1, number 400. On a fresh list the ids must
  // come out in sequence. A failing ASSERT leaves only this helper, not the test that called it.
  for (int n = 0; n < kMaxLabels; ++n) {
    ASSERT_EQ(list.AllocateLabel(kSystemRts, n / (kRtsKinds * kRtsNumbers), (n / kRtsNumbers) % kRtsKinds,
                                 n % kRtsNumbers),
              kFirstLabelId + n);
  }
}

TEST(CLabelList, FirstLabelAfterResetTakesId10000AndSlot0) {
  CLabelList list;
  const std::int16_t id = list.AllocateLabel(kSystemLocal, 0, kKindClient, 3);
  EXPECT_EQ(id, 10000);
  EXPECT_EQ(list.GetListIndex(id), 0);
  // Label arguments accept two forms: an id from 10000 up, or the number of a local client of
  // system 0. Both must lead to the same slot.
  EXPECT_EQ(list.GetListIndex(3), 0) << "a client index is a label too";
  EXPECT_EQ(list.RecordCount(), 1);
  const tagLabelInfo* record = list.GetLabelRecord(id);
  ASSERT_NE(record, nullptr);
  // Links without a target read -1 and the alpha function fields read all ones, so a new record is
  // not simply zeroed.
  EXPECT_EQ(record->selectorAssignmentsTemplate, -1);
  EXPECT_EQ(record->audioSettingsTemplate, -1);
  EXPECT_EQ(record->clientOptionsTemplate, -1);
  EXPECT_EQ(record->associatedFourwire, -1);
  EXPECT_EQ(record->rtsAlphaFunctionIndex, 0xFFFF);
  EXPECT_EQ(record->rtsAlphaFunctionType, 0xFF);
}

// Three separate lists, because the cases differ in whether the id counter moves. A placeholder
// leaves it where it was, so the next allocation runs into the taken id, traces once and goes on
// to 10001. CreateLabelWithId lifts it past the given id, so nothing is traced. After 15000 the
// next id is 15001, and the gap below is not filled.
TEST(CLabelList, CounterSkipsIdsTakenByPlaceholdersAndExplicitIds) {
  {
    CLabelList list;
    test::CTraceCapture trace;
    ASSERT_TRUE(list.AddPlaceholderLabel(10000));
    EXPECT_EQ(list.NextLabelId(), 10000);
    EXPECT_EQ(list.AllocateLabel(kSystemLocal, 0, kKindClient, 0), 10001);
    EXPECT_EQ(trace.Count(kAlready), 1);
  }
  {
    CLabelList list;
    test::CTraceCapture trace;
    ASSERT_GE(list.CreateLabelWithId(kSystemLocal, 0, kKindClient, 0, 10000), 0);
    ASSERT_GE(list.CreateLabelWithId(kSystemLocal, 0, kKindClient, 1, 10001), 0);
    // CreateLabelWithId raised the counter past both.
    EXPECT_EQ(list.AllocateLabel(kSystemLocal, 0, kKindClient, 2), 10002);
    EXPECT_EQ(trace.Count(kAlready), 0);
  }
  {
    CLabelList list;
    ASSERT_GE(list.CreateLabelWithId(kSystemLocal, 0, kKindPartyLine, 0, 15000), 0);
    EXPECT_EQ(list.AllocateLabel(kSystemLocal, 0, kKindClient, 0), 15001);
    EXPECT_EQ(list.LocalKindCount(kKindPartyLine), 1);
  }
}

// Guards against a stale id reaching a newer label. Allocation goes on with a new id and a new
// slot even though slot 0 is free; only CreateLabelWithId takes that slot here, and the old id
// 10000 must still resolve to nothing afterwards.
TEST(CLabelList, DeletedIdNeverResolvesToALaterLabelInItsSlot) {
  CLabelList list;
  const std::int16_t a = list.AllocateLabel(kSystemLocal, 0, kKindClient, 0);
  const std::int16_t b = list.AllocateLabel(kSystemLocal, 0, kKindClient, 1);
  ASSERT_TRUE(list.DeleteLabel(a));
  EXPECT_EQ(list.GetListIndex(a), -1);
  EXPECT_EQ(list.GetListIndex(0), -1) << "the client index no longer names a label";
  EXPECT_FALSE(list.DeleteLabel(a)) << "deleting twice finds nothing";

  const std::int16_t c = list.AllocateLabel(kSystemLocal, 0, kKindClient, 2);
  EXPECT_EQ(c, 10002) << "a new id";
  EXPECT_EQ(list.GetListIndex(c), 2) << "a new slot";
  // The return value is the slot, not the id, so 0 means success and a negative value means
  // refusal.
  const int reused = list.CreateLabelWithId(kSystemLocal, 0, kKindClient, 5, 12345);
  EXPECT_EQ(reused, 0) << "the freed slot goes to CreateLabelWithId";
  EXPECT_EQ(list.GetListIndex(a), -1);
  EXPECT_EQ(list.GetListIndex(12345), 0);
  EXPECT_EQ(list.GetListIndex(b), 1);
}

// Once the list is full, each way of adding a label must fail and leave the record count alone. In
// a list filled in sequence the slot is the id minus 10000, which is where the slots 1000 and 2000
// below come from.
TEST(CLabelList, AllocationStopsCleanlyWhenEverySlotIsTakenAndReusesFreedOnes) {
  CLabelList list;
  FillAllSlots(list);
  test::CTraceCapture trace;
  EXPECT_EQ(list.AllocateLabel(kSystemLocal, 0, kKindClient, 0), -1);
  EXPECT_EQ(list.CreateLabelWithId(kSystemLocal, 0, kKindClient, 0, 29999), -1) << "id taken";
  EXPECT_FALSE(list.AddPlaceholderLabel(20000));
  EXPECT_EQ(list.CreateLocalLabel(kKindClient), -1);
  EXPECT_EQ(list.RecordCount(), kMaxLabels);

  // The counter is at its end: the next id is the lowest free one, in the freed slot.
  ASSERT_TRUE(list.DeleteLabel(12000));
  // Deleted in descending order on purpose: the next allocation must return 11000, the lowest free
  // id, and not 12000, the one freed first.
  ASSERT_TRUE(list.DeleteLabel(11000));
  EXPECT_EQ(list.AllocateLabel(kSystemLocal, 0, kKindClient, 0), 11000);
  EXPECT_EQ(list.GetListIndex(11000), 1000);
  EXPECT_EQ(list.CreateLocalLabel(kKindClient), 12000);
  EXPECT_EQ(list.GetListIndex(12000), 2000);
  EXPECT_EQ(list.AllocateLabel(kSystemLocal, 0, kKindClient, 5), -1);
  EXPECT_EQ(list.RecordCount(), kMaxLabels);
}

// Most cases step just past one table limit, which shows the sizes: 32 local systems with 1000
// clients, 50 party lines and 100 fixed groups; 31 RTS systems with 9 kinds of 960; 6 Delec
// systems with 64 kinds of 200. Other rows use negative values, an unknown kind or an unknown
// category.
TEST(CLabelList, IdentitiesOutsideTheTablesAreRefused) {
  CLabelList list;
  struct Case {
    int category, system, kind, number;
  };
  const Case cases[] = {
      {kSystemLocal, 0, kKindClient, 1000}, {kSystemLocal, 0, kKindPartyLine, 50}, {kSystemLocal, 0, kKindFixedGroup, 100},
      {kSystemLocal, 32, kKindClient, 0},   {kSystemLocal, -1, kKindClient, 0},   {kSystemLocal, 0, 5, 0},
      {kSystemRts, 31, 0, 0},               {kSystemRts, 0, 9, 0},                {kSystemRts, 0, 0, 960},
      {kSystemDelec, 6, 0, 0},              {kSystemDelec, 0, 64, 0},             {kSystemDelec, 0, 0, 200},
      {3, 0, 0, 0},                         {kSystemLocal, 0, kKindClient, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.AllocateLabel(c.category, c.system, c.kind, c.number), -1)
        << c.category << "/" << c.system << "/" << c.kind << "/" << c.number;
    EXPECT_EQ(list.CreateLabelWithId(c.category, c.system, c.kind, c.number, 20000), -1);
    EXPECT_FALSE(list.RegisterLabel(c.category, c.system, c.kind, c.number, 20000));
    EXPECT_EQ(list.GetLabelId(c.category, c.system, c.kind, c.number), -1);
  }
  // A refused call must not leave a half-made record behind.
  EXPECT_EQ(list.RecordCount(), 0);
  // Routes and relays have no table but are valid labels.
  EXPECT_NE(list.AllocateLabel(kSystemLocal, 0, kKindRoute, 0), -1);
}

TEST(CLabelList, LabelArgumentsThatNameNothingAreNotFound) {
  CLabelList list;
  const std::int16_t client3 = list.AllocateLabel(kSystemLocal, 0, kKindClient, 3);
  ASSERT_EQ(client3, 10000);
  // Values around both accepted ranges. 0 and 999 are possible client numbers without a label,
  // 1000 and 9999 fall between client numbers and ids, and 10001 and 29999 are ids not handed out.
  // 75536 is 65536 + 10000: cut to 16 bits it would become the live id 10000, so the range has to
  // be checked before narrowing.
  const int bad[] = {-1, -2, 0, 999, 1000, 9999, 10001, 29999, 30000, 32767, 65535, 75536, INT_MAX, INT_MIN};
  for (int label : bad) {
    EXPECT_EQ(list.GetListIndex(label), -1) << label;
    EXPECT_EQ(list.GetLabelRecord(label), nullptr) << label;
    LabelIdentity identity;
    EXPECT_FALSE(list.GetLabelIdentity(label, identity)) << label;
    EXPECT_FALSE(list.SetSelectorNames(label, kSelectorNameMain, "X")) << label;
    EXPECT_FALSE(list.SetClientType(label, 10)) << label;
    // Text getters answer a bad label with a fixed text instead of an empty one, while the setters
    // and lookups report failure.
    EXPECT_EQ(list.GetLabelText(label, 0, false), "NO LABEL") << label;
    EXPECT_EQ(list.GetExternalNameLong(label, true), "NO LABEL") << label;
    EXPECT_EQ(list.GetDescription(label), "<Invalid>") << label;
    EXPECT_FALSE(list.DeleteLabel(label)) << label;
  }
  EXPECT_EQ(list.GetListIndex(3), 0);
  EXPECT_EQ(list.GetLabelRecord(client3)->labelId, client3) << "nothing above changed the label";
}

// The highest number is an upper bound for scans, not the highest number in use: it stays 5 after
// client 5 is gone. A later client 4 lies below that bound and must still be found, and the
// deleted 5 must be passed over.
TEST(CLabelList, HighestNumberIsNeverLoweredAndIterationStillCoversIt) {
  CLabelList list;
  const std::int16_t c1 = list.AllocateLabel(kSystemLocal, 0, kKindClient, 1);
  const std::int16_t c5 = list.AllocateLabel(kSystemLocal, 0, kKindClient, 5);
  EXPECT_EQ(list.GetHighestLocalNumber(kKindClient), 5);
  ASSERT_TRUE(list.DeleteLabel(c5));
  EXPECT_EQ(list.GetHighestLocalNumber(kKindClient), 5);
  const std::int16_t c4 = list.AllocateLabel(kSystemLocal, 0, kKindClient, 4);
  std::vector<int> seen;
  // The walk keeps its position in this variable: -1 starts it, and each successful call replaces
  // it with the label found.
  std::int16_t label = -1;
  while (list.GetNextLabel(label, kSystemLocal, 0, kKindClient, false) != -1) seen.push_back(label);
  EXPECT_EQ(seen, (std::vector<int>{c1, c4}));
}

// The labels are created in an order unlike the expected one, so a walk in order of creation would
// fail. The expected order is the kinds of local system 0, then local system 31, then RTS, then
// Delec. Several identities use the last valid index of a table, such as Delec 5/63/199, to catch
// a scan that stops one short.
TEST(CLabelList, WalkVisitsLocalThenRtsThenDelecInOrder) {
  CLabelList list;
  const std::int16_t delec = list.AllocateLabel(kSystemDelec, 5, 63, 199);
  const std::int16_t rts = list.AllocateLabel(kSystemRts, 0, 8, 959);
  const std::int16_t group = list.AllocateLabel(kSystemLocal, 0, kKindFixedGroup, 99);
  const std::int16_t remote = list.AllocateLabel(kSystemLocal, 31, kKindClient, 0);
  const std::int16_t client = list.AllocateLabel(kSystemLocal, 0, kKindClient, 7);
  const std::int16_t party = list.AllocateLabel(kSystemLocal, 0, kKindPartyLine, 2);
  std::vector<int> seen;
  std::int16_t label = -1;
  while (list.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != -1) seen.push_back(label);
  EXPECT_EQ(seen, (std::vector<int>{client, party, group, remote, rts, delec}));
  // Back to -1, otherwise the next call would continue from the last label instead of starting at
  // the given identity.
  label = -1;
  EXPECT_EQ(list.GetNextLabel(label, kSystemLocal, 0, kKindRoute, true), -1) << "route kinds end the scan";
  label = -1;
  EXPECT_EQ(list.GetNextLabel(label, kSystemRts, 40, 0, true), -1) << "an invalid start ends the scan";
}

TEST(CLabelList, CreateLocalLabelTakesTheLowestFreeNumberUntilFull) {
  CLabelList list;
  for (int n = 0; n < kMaxPartyLines; ++n) {
    const std::int16_t id = list.CreateLocalLabel(kKindPartyLine);
    ASSERT_NE(id, -1);
    LabelIdentity identity;
    ASSERT_TRUE(list.GetLabelIdentity(id, identity));
    EXPECT_EQ(identity.number, n);
  }
  EXPECT_EQ(list.LocalKindCount(kKindPartyLine), kMaxPartyLines);
  EXPECT_EQ(list.CreateLocalLabel(kKindPartyLine), -1);
  // Kind 3 is refused although it is not a full table, so -1 does not only mean that no number is
  // left.
  EXPECT_EQ(list.CreateLocalLabel(3), -1);
  ASSERT_TRUE(list.DeleteLabel(list.GetLabelId(kSystemLocal, 0, kKindPartyLine, 17)));
  EXPECT_EQ(list.LocalKindCount(kKindPartyLine), kMaxPartyLines - 1);
  const std::int16_t again = list.CreateLocalLabel(kKindPartyLine);
  EXPECT_EQ(list.GetLabelId(kSystemLocal, 0, kKindPartyLine, 17), again);
}

TEST(CLabelList, GeneratedExternalNames) {
  struct Case {
    int category, system, kind, number;
    const char* selectorName;
    const char* longName;
    const char* shortName;
  };
  // Generated names count from one: system 0, client 7 gives M01:N008. A main selector name that
  // is short enough is used as it stands, so Short serves as long name but needs N001 as short
  // one, while Tiny fits both. Client 999 would be N1000 and is expected as N100, the same text as
  // client 99, so generated names do not identify a label. The RTS port gets no short name and the
  // route gets neither.
  const Case cases[] = {
      {kSystemLocal, 0, kKindClient, 7, "TWELVE-CHARS", "M01:N008", "N008"},
      {kSystemLocal, 0, kKindClient, 999, "TWELVE-CHARS", "M01:N100", "N100"},
      {kSystemLocal, 0, kKindClient, 99, "TWELVE-CHARS", "M01:N100", "N100"},
      {kSystemLocal, 1, kKindPartyLine, 4, "Party line five", "M02:PL05", "PL05"},
      {kSystemLocal, 0, kKindFixedGroup, 10, "Fixed group", "M01:GP11", "GP11"},
      {kSystemRts, 2, kKindClient, 5, "Remote port", "M03:N006", ""},
      {kSystemLocal, 0, kKindClient, 0, "Short", "Short", "N001"},
      {kSystemLocal, 0, kKindClient, 0, "Tiny", "Tiny", "Tiny"},
      {kSystemLocal, 0, kKindPartyLine, 4, "", "M01:PL05", "PL05"},  // no name at all: generated
      {kSystemLocal, 0, kKindRoute, 0, "Long route name", "", ""},
  };
  for (const Case& c : cases) {
    CLabelList list;
    const std::int16_t id = list.AllocateLabel(c.category, c.system, c.kind, c.number);
    ASSERT_NE(id, -1);
    ASSERT_TRUE(list.SetSelectorNames(id, kSelectorNameMain, c.selectorName));
    EXPECT_EQ(list.GetExternalNameLong(id, true), c.longName) << c.selectorName << " " << c.number;
    EXPECT_EQ(list.GetExternalNameShort(id, true), c.shortName) << c.selectorName << " " << c.number;
    // With false the getter returns just the stored name, which is empty here, and neither borrows
    // nor generates one.
    EXPECT_EQ(list.GetExternalNameLong(id, false), "");
  }
  CLabelList list;
  const std::int16_t id = list.AllocateLabel(kSystemLocal, 0, kKindClient, 1);
  // This name is too long to serve as an external name, so the checks below see only the stored
  // names and their precedence.
  list.SetSelectorNames(id, kSelectorNameMain, "A long selector name");
  list.SetExternalNameShort(id, "SHRT");
  EXPECT_EQ(list.GetExternalNameLong(id, true), "SHRT") << "the short name before a generated one";
  list.SetExternalNameLong(id, "LONGNAME");
  EXPECT_EQ(list.GetExternalNameLong(id, true), "LONGNAME");
}

// Names are set from the weakest to the strongest, so each new one must take over: external short,
// external long, then main selector name. The listen-only text has no such chain of its own: it is
// empty unless the last argument asks for the normal text instead.
TEST(CLabelList, LabelTextsFallBackInOrder) {
  CLabelList list;
  const std::int16_t id = list.AllocateLabel(kSystemLocal, 0, kKindClient, 0);
  list.SetExternalNameShort(id, "SH");
  EXPECT_EQ(list.GetLabelText(id, 0, false), "SH");
  list.SetExternalNameLong(id, "LONG");
  EXPECT_EQ(list.GetLabelText(id, 0, false), "LONG");
  list.SetSelectorNames(id, kSelectorNameMain, "Main");
  EXPECT_EQ(list.GetLabelText(id, 0, false), "Main");
  EXPECT_EQ(list.GetLabelText(id, kLabelTextListenOnly, false), "");
  EXPECT_EQ(list.GetLabelText(id, kLabelTextListenOnly, true), "Main");
  list.SetSelectorNames(id, kSelectorNameListenOnly, "Listen");
  EXPECT_EQ(list.GetLabelText(id, kLabelTextListenOnly, false), "Listen");
  // Setting the listen-only name must not leak into the normal text.
  EXPECT_EQ(list.GetLabelText(id, 0, false), "Main");
}

// Records which labels reported a change.
class CReportingList : public CLabelList {
 public:
  // Kept in order of arrival, one element per call of the hook, so repeated reports for one label
  // stay visible.
  std::vector<int> reports;

 protected:
  void OnLabelChanged(std::int16_t labelId) override { reports.push_back(labelId); }
};

// Nine setter calls must lead to three reports. All reports carry the same id, so the comparison
// fixes how many there are and under which id, not which setter sent them.
TEST(CLabelList, ReportingSettersReportOnlyRealChanges) {
  CReportingList list;
  const std::int16_t id = list.AllocateLabel(kSystemLocal, 0, kKindClient, 0);
  list.SetLabelDisabled(id, false);                    // unchanged: no report
  list.SetLabelDisabled(0, true);                      // by client index: reported under the id
  list.SetSelectorAssignmentRestriction(id, 2, true);  // changed
  list.SetSelectorAssignmentRestriction(id, 2, true);  // unchanged
  list.SetSelectorAssignmentRestriction(id, 4, true);  // no such bit
  list.SetDescription(id, "not reported");
  list.SetLatchDisable(id, true);
  list.SetLabelLink(id, LabelLink::AudioSettingsTemplate, id);
  list.SetSelectorTextColors(id, 0xFF112233, 0);
  EXPECT_EQ(list.reports, (std::vector<int>{id, id, id}));
  // Starts with the opposite of the expected value, so a getter that returns true without writing
  // its result is caught.
  bool on = false;
  ASSERT_TRUE(list.GetSelectorAssignmentRestriction(id, 2, on));
  EXPECT_TRUE(on);
  std::int16_t link = 0;
  ASSERT_TRUE(list.GetLabelLink(id, LabelLink::AudioSettingsTemplate, link));
  EXPECT_EQ(link, id);
  std::uint16_t alphaIndex;
  std::uint8_t alphaType;
  // False while index and type still hold the 0xFFFF and 0xFF of a new label; true once both have
  // been set.
  EXPECT_FALSE(list.GetRtsAlphaFunction(id, alphaIndex, alphaType));
  list.SetRtsAlphaFunctionIndex(id, 3);
  list.SetRtsAlphaFunctionType(id, 1);
  EXPECT_TRUE(list.GetRtsAlphaFunction(id, alphaIndex, alphaType));
}

// Only the raw records are handed over, so the copy has to derive everything else from them: the
// id and identity lookups, the counts per kind and the id counter, which ends one past the highest
// id, 21000 + 1. The deleted party line leaves a hole among the records that must not come back to
// life.
TEST(CLabelList, ReceivedListRebuildsIdsAndIndexes) {
  CLabelList source;
  source.AllocateLabel(kSystemLocal, 0, kKindClient, 4);
  const std::int16_t gone = source.AllocateLabel(kSystemLocal, 0, kKindPartyLine, 1);
  source.CreateLabelWithId(kSystemRts, 3, 2, 17, 21000);
  source.DeleteLabel(gone);

  CLabelList copy;
  ASSERT_TRUE(copy.SetLabelList(source.RecordCount(), source.Records(),
                                source.RecordCount() * sizeof(tagLabelInfo)));
  EXPECT_EQ(copy.GetListIndex(4), 0);
  EXPECT_EQ(copy.GetListIndex(gone), -1);
  EXPECT_EQ(copy.GetLabelId(kSystemRts, 3, 2, 17), 21000);
  EXPECT_EQ(copy.NextLabelId(), 21001);
  EXPECT_EQ(copy.LocalKindCount(kKindClient), 1);
  EXPECT_EQ(copy.LocalKindCount(kKindPartyLine), 0);
}

// The size must be exactly count times the 300 bytes of a record: one byte less, one byte more and
// a count that does not match are all refused, as are a negative count, one above the maximum and
// a null pointer. The label made beforehand shows that the check comes before the old contents are
// dropped.
TEST(CLabelList, MalformedReceivedListsAreRefusedWithoutChange) {
  CLabelList list;
  const std::int16_t id = list.AllocateLabel(kSystemLocal, 0, kKindClient, 0);
  std::vector<tagLabelInfo> block(3);
  std::memset(block.data(), 0, block.size() * sizeof(tagLabelInfo));
  struct Case {
    int count;
    std::size_t size;
    const void* data;
  };
  const Case cases[] = {
      {-1, 0, block.data()},         {kMaxLabels + 1, 0, block.data()}, {3, 3 * 300 - 1, block.data()},
      {3, 3 * 300 + 1, block.data()}, {2, 3 * 300, block.data()},       {1, 300, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(list.SetLabelList(c.count, c.data, c.size)) << c.count << " " << c.size;
    EXPECT_EQ(list.GetListIndex(id), 0);
  }
}

TEST(CLabelList, RandomReceivedRecordsNeverBreakTheTables) {
  // A new seed on each run widens the coverage over time. It is printed and attached to failures;
  // to replay a run, put that value here.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::printf("RandomReceivedRecordsNeverBreakTheTables seed=%u\n", seed);
  std::mt19937 random(seed);
  // One list serves all 200 rounds, so a load must also wipe whatever the round before left in the
  // tables.
  CLabelList list;
  std::vector<tagLabelInfo> block(64);
  for (int round = 0; round < 200; ++round) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(block.data());
    for (std::size_t i = 0; i < block.size() * sizeof(tagLabelInfo); ++i) bytes[i] = static_cast<std::uint8_t>(random());
    // Keep some records plausible so that registration paths run too.
    for (tagLabelInfo& r : block) {
      // About half the records get values near the valid ranges, on both sides of the limits:
      // system type 3 and client number -100 or 1099 do not exist. With just 100 possible ids for
      // up to 63 records, duplicate ids turn up often as well.
      if (random() % 2) {
        r.labelId = static_cast<std::int16_t>(kFirstLabelId + random() % 100);
        r.systemType = random() % 4;
        r.systemIndex = random() % 40;
        r.labelCategory = random() % 10;
        r.labelIndex = static_cast<std::int16_t>(static_cast<int>(random() % 1200) - 100);
      }
    }
    const int count = static_cast<int>(random() % block.size());
    // Must succeed whatever the records contain: count and size decide about refusal, and unusable
    // records may only be left out of the tables.
    ASSERT_TRUE(list.SetLabelList(count, block.data(), count * sizeof(tagLabelInfo)));
    // Every id the tables give leads to a record that carries it.
    std::int16_t label = -1;
    int visited = 0;
    // At most 63 records are loaded, so a sound walk ends well before the cap of 100; the cap
    // keeps a walk that runs in circles from hanging the test.
    while (list.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != -1 && visited++ < 100) {
      const tagLabelInfo* r = list.GetLabelRecord(label);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->labelId, label);
    }
  }
}

// A bounded random walk of adds and removes, checked after every step
// against a simple model and against a list rebuilt from the records.
TEST(CLabelList, RandomAddAndRemoveKeepsIdAndIndexTablesConsistent) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::printf("RandomAddAndRemoveKeepsIdAndIndexTablesConsistent seed=%u\n", seed);
  std::mt19937 random(seed);
  CLabelList list;
  struct Identity {
    int category, system, kind, number;
    // Gives Identity the ordering that std::set needs for its keys.
    auto operator<=>(const Identity&) const = default;
  };
  std::map<int, Identity> live;  // id -> identity
  std::set<Identity> used;
  // Also keeps the ids of deleted labels, which the model in live forgets, so that they can be
  // checked for not resolving any more.
  std::set<int> everIssued;

  // Small ranges, 820 identities in all, so that identities are freed and taken again within 3000
  // steps. Numbers below 50 are valid even for party lines, the smallest table, so a refusal
  // cannot be blamed on the identity.
  auto randomIdentity = [&] {
    switch (random() % 3) {
      case 0: return Identity{kSystemLocal, static_cast<int>(random() % 2), static_cast<int>(random() % 3),
                              static_cast<int>(random() % 50)};
      case 1: return Identity{kSystemRts, static_cast<int>(random() % 2), static_cast<int>(random() % 9),
                              static_cast<int>(random() % 20)};
      default: return Identity{kSystemDelec, static_cast<int>(random() % 2), static_cast<int>(random() % 4),
                               static_cast<int>(random() % 20)};
    }
  };

  for (int step = 0; step < 3000; ++step) {
    // 0 to 3 allocates, 4 and 5 create with a chosen id, 6 to 9 delete.
    const int action = random() % 10;
    if (action < 6) {
      const Identity identity = randomIdentity();
      if (used.count(identity)) continue;
      int id;
      if (action < 4) {
        id = list.AllocateLabel(identity.category, identity.system, identity.kind, identity.number);
      } else {
        int wanted = kFirstLabelId + static_cast<int>(random() % 3000);
        // Success is reported as a slot, so the wanted id is put back for the comparison with the
        // model.
        id = list.CreateLabelWithId(identity.category, identity.system, identity.kind, identity.number, wanted) >= 0
                 ? wanted
                 : -1;
        // Wanted ids come from 10000 to 12999, where the allocated ones lie too, so clashes happen
        // and must be refused. The model stays unchanged then.
        if (live.count(wanted)) {
          ASSERT_EQ(id, -1) << "an id in use is refused";
          continue;
        }
      }
      ASSERT_NE(id, -1) << "step " << step;
      ASSERT_FALSE(live.count(id)) << "id " << id << " issued twice while alive";
      live[id] = identity;
      used.insert(identity);
      everIssued.insert(id);
    } else if (!live.empty()) {
      auto it = live.begin();
      std::advance(it, random() % live.size());
      // Delete by client index where the label is a local client of system 0.
      const Identity identity = it->second;
      // Local clients of system 0 are deleted by number, for instance 7 instead of their id, so
      // both forms of label argument are exercised.
      const bool byIndex = identity.category == kSystemLocal && identity.system == 0 && identity.kind == 0;
      ASSERT_TRUE(list.DeleteLabel(byIndex ? identity.number : it->first));
      used.erase(identity);
      live.erase(it);
    }
    // The full comparison is costly, so it runs only on steps divisible by 100, and not on one
    // that left the loop body early through a continue above.
    if (step % 100 != 0) continue;
    for (const auto& [id, identity] : live) {
      ASSERT_EQ(list.GetLabelId(identity.category, identity.system, identity.kind, identity.number), id);
      LabelIdentity got;
      ASSERT_TRUE(list.GetLabelIdentity(id, got));
      ASSERT_EQ(got.number, identity.number);
    }
    for (int id : everIssued) {
      // An id may have been issued again after its deletion, so only ids without a live label have
      // to be unknown.
      if (!live.count(id)) {
        ASSERT_EQ(list.GetListIndex(id), -1) << "deleted id " << id << " still resolves";
      }
    }
    // The full walk visits exactly the live labels.
    std::set<int> walked;
    std::int16_t label = -1;
    while (list.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != -1) walked.insert(label);
    std::set<int> expected;
    for (const auto& entry : live) expected.insert(entry.first);
    ASSERT_EQ(walked, expected);
    // A list rebuilt from the records agrees.
    CLabelList rebuilt;
    // Records are loaded by position, freed slots included, so the rebuilt list must give not just
    // the same ids but the same slots.
    ASSERT_TRUE(rebuilt.SetLabelList(list.RecordCount(), list.Records(), list.RecordCount() * sizeof(tagLabelInfo)));
    for (const auto& [id, identity] : live) {
      ASSERT_EQ(rebuilt.GetLabelId(identity.category, identity.system, identity.kind, identity.number), id);
      ASSERT_EQ(rebuilt.GetListIndex(id), list.GetListIndex(id));
    }
  }
}

}  // namespace
}  // namespace orun
