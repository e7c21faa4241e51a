// The console's label table: the documented edge cases as one table, the
// walk over every system, the name limits and the unknown keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/records/ClientRecords.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

using test::LabelRecord;

// A label as the server's burst brings it.
std::int16_t Receive(CConsoleStore& store, const tagLabelInfo& record) {
  // The record's own id serves as the key, because an update whose record carries another id is
  // refused.
  EXPECT_TRUE(store.SetLabelRecord(record.labelId, &record, sizeof record));
  return record.labelId;
}

// Flags and single bytes widen to long, so they print as digits: true gives "1" and a std::uint8_t
// of 255 gives "255".
std::string Number(long value) { return std::to_string(value); }

struct EdgeCase {
  const char* what;
  std::function<std::string(CConsoleStore&)> run;
  std::string expected;
};

TEST(ConsoleStoreLabels, EdgeCases) {
  const std::vector<EdgeCase> cases = {
      {"three empty names show the empty short name",
       [](CConsoleStore& s) { return s.GetLabelText(Receive(s, LabelRecord(10001, 0, 0, 0, 3, 10)), 0, true); }, ""},
      {"a generated long name of party line 4 in system 0",
       [](CConsoleStore& s) { return s.GetExternalNameLong(Receive(s, LabelRecord(10001, 0, 0, 1, 4)), true); },
       "M01:PL05"},
      {"a generated short name of client 11 with a 5-character selector name",
       [](CConsoleStore& s) {
         // Desks has five characters, one too many to stand for the short name, so the name is
         // generated from the client number plus one in three digits: 11 gives N012.
         return s.GetExternalNameShort(Receive(s, test::Named(LabelRecord(10001, 0, 0, 0, 11, 10), "Desks")), true);
       },
       "N012"},
      {"a selector name of 4 characters stands for the short name",
       [](CConsoleStore& s) {
         return s.GetExternalNameShort(Receive(s, test::Named(LabelRecord(10001, 0, 0, 0, 11, 10), "Desk")), true);
       },
       "Desk"},
      {"a 51st party line",
       [](CConsoleStore& s) {
         for (int n = 0; n < kMaxPartyLines; ++n) s.AddLocalLabel(kKindPartyLine);
         return Number(s.AddLocalLabel(kKindPartyLine)) + " " + Number(s.LocalKindCount(kKindPartyLine));
       },
       "-1 50"},
      {"a credential for index 7 when the count is 3",
       [](CConsoleStore& s) {
         tagClientCredentials list[3] = {{0, {}, {}}, {1, {}, {}}, {2, {}, {}}};
         s.SetCredentialsList(3, list, sizeof list);
         tagClientCredentials seven{7, {}, {}};
         SetWideField(seven.loginName, "seven");
         // The count becomes the highest index plus one, not the number of entries written: index
         // 7 turns 3 into 8, which also brings slots 3 to 6 into the count.
         s.SetClientCredentials(7, &seven, sizeof seven);
         return Number(s.GetCredentialsCount()) + " " + WideFieldToUtf8(s.GetClientCredentials(7)->loginName);
       },
       "8 seven"},
      {"a SIP client's detection time compares with the SIP default at 43",
       [](CConsoleStore& s) {
         Receive(s, LabelRecord(10001, 0, 0, 0, 4, 102));
         std::size_t size = 0;
         tagClientOptions* sip = s.GetClientOptionsRecord(kSipDefaultOptions, size);
         sip->sip.voiceActivityDetectionTimeMs = 140;
         // This call overwrites size, so the 550 in the result is the record size of client 4 and
         // not that of the SIP default. Both records hold 140, and therefore the comparison below
         // reports the default.
         s.GetClientOptionsRecord(4, size)->sip.voiceActivityDetectionTimeMs = 140;
         std::uint16_t ms = 0;
         const bool equals = s.GetVoiceActivityDetectionTime(4, ms);
         return Number(size) + " " + Number(ms) + (equals ? " default" : " own");
       },
       "550 140 default"},
      {"the default detection time of 300",
       [](CConsoleStore& s) {
         // One call on the default record reaches three places. The millisecond fields of the
         // panel and SIP defaults take 300 as it is; the single byte is capped at 255, where plain
         // truncation would leave 44.
         s.SetVoiceActivityDetectionTime(kDefaultRecord, 300);
         std::size_t size = 0;
         const tagClientOptions* panel = s.GetClientOptionsRecord(kDefaultRecord, size);
         const tagClientOptions* sip = s.GetClientOptionsRecord(kSipDefaultOptions, size);
         return Number(panel->bytes[1]) + " " + Number(panel->panel.voiceActivityDetectionTimeMs) + " " +
                Number(sip->sip.voiceActivityDetectionTimeMs);
       },
       "255 300 300"},
      {"unknown keys",
       [](CConsoleStore& s) {
         Receive(s, test::Named(LabelRecord(10001, 0, 0, 0, 0, 10), "Known"));
         // Starts at 5 so that the "05" in the result proves two things: the lookup failed, and it
         // left the caller's variable untouched.
         std::int16_t number = 5;
         const bool found = s.GetLabelNumber(-1, number);
         return s.GetLabelText(10002, 0, true) + "|" + s.GetDescription(-1) + "|" + s.GetExternalNameLong(77, true) +
                "|" + Number(found) + Number(number) + "|" + Number(s.SetDescription(10002, "x")) + "|" +
                CConsoleStore::GetRtsAlphaFunctionTypeName(8) + "|" + CConsoleStore::GetRtsAlphaFunctionTypeName(1);
       },
       "NO LABEL|<Invalid>|NO LABEL|05|0|INVALID FUNCTION TYPE|Partyline"},
      {"client index and label id address the same label",
       [](CConsoleStore& s) {
         Receive(s, test::Named(LabelRecord(10042, 0, 0, 0, 12, 53), "Trunk"));
         // The flag is set by client index 12 and read back by label id 10042, so it comes back
         // only if both keys lead to one label. The digits 1110 then say: destination set, RTS
         // trunk, Portlink, not SIP.
         s.SetIsoDestination(12, true);
         bool iso = false;
         s.GetIsoDestination(10042, iso);
         return Number(iso) + Number(s.IsRtsTrunkClient(12)) + Number(s.IsPortlinkClient(10042)) +
                Number(s.IsSipClient(12)) + " " + s.GetLabelText(12, 0, false);
       },
       "1110 Trunk"},
      {"an assignment restriction gives the old bit",
       [](CConsoleStore& s) {
         const std::int16_t id = s.AddLocalLabel(kKindClient);
         const bool first = s.SetAssignmentRestriction(id, 2, true);
         // The return value is the bit before the call: clear at first, then set by the line
         // above. The field ends at 0, giving 0, 1, 0.
         const bool second = s.SetAssignmentRestriction(id, 2, false);
         return Number(first) + Number(second) + Number(s.GetLabelRecord(id)->selectorAssignmentRestriction);
       },
       "010"},
      {"an allocated client has no templates and no RTS alpha function",
       [](CConsoleStore& s) {
         const std::int16_t id = s.AllocateLabel(kKindClient, 9);
         std::int16_t templ = 0;
         s.GetAudioSettingsTemplate(id, templ);
         std::uint16_t index = 0;
         std::uint8_t type = 0;
         const bool assigned = s.GetRtsAlphaFunction(id, index, type);
         return Number(id) + " " + Number(templ) + " " + Number(assigned) + " " + Number(type) + " " +
                Number(s.GetLabelId(kKindClient, 9));
       },
       "10000 -1 0 255 10000"},
  };
  for (const EdgeCase& c : cases) {
    auto store = test::NewStore();
    EXPECT_EQ(c.run(*store), c.expected) << c.what;
  }
}

TEST(ConsoleStoreLabels, TheWalkGoesThroughLocalThenRtsThenDelecSystems) {
  auto store = test::NewStore();
  // Received out of order, as a later server might push them.
  const tagLabelInfo records[] = {
      LabelRecord(10009, 2, 5, 63, 199),  // Delec system 5, channel 63
      LabelRecord(10008, 1, 0, 8, 0),     // RTS system 0, kind 8
      LabelRecord(10007, 0, 0, 2, 99),    // fixed group 99
      LabelRecord(10006, 0, 0, 0, 999, 10),
      LabelRecord(10005, 1, 30, 0, 959),  // RTS system 30
      LabelRecord(10004, 0, 31, 0, 0, 10),  // a client of local system 31
      LabelRecord(10003, 0, 0, 1, 0),
      LabelRecord(10002, 2, 0, 0, 0),
      LabelRecord(10001, 0, 0, 0, 0, 10),
  };
  for (const tagLabelInfo& r : records) Receive(*store, r);
  std::vector<int> walked;
  // The key is both input and output: -1 asks for the first label, and each call moves it to the
  // label found, so the loop needs no step of its own.
  for (std::int16_t key = -1; store->GetNextLabel(key) != kNoLabel;) walked.push_back(key);
  EXPECT_EQ(walked, (std::vector<int>{10001, 10006, 10003, 10007, 10004, 10008, 10005, 10002, 10009}));
  std::vector<int> clients;
  // Limited to clients of local system 0, which leaves out 10004: it is a client too, but of local
  // system 31. LocalKindCount below leaves it out as well.
  for (std::int16_t key = -1; store->GetNextLabel(key, kKindClient, 0) != kNoLabel;) clients.push_back(key);
  EXPECT_EQ(clients, (std::vector<int>{10001, 10006}));
  EXPECT_EQ(store->LocalKindCount(kKindClient), 2);
  EXPECT_EQ(store->LocalKindCount(kKindPartyLine), 1);
  EXPECT_EQ(store->LocalKindCount(kKindFixedGroup), 1);
  EXPECT_EQ(store->GetLabelId(kSystemRts, 30, 0, 959), 10005);
  EXPECT_EQ(store->GetLabelId(kSystemDelec, 5, 63, 199), 10009);
}

TEST(ConsoleStoreLabels, NamesKeepTheirLengthLimits) {
  auto store = test::NewStore();
  const std::int16_t id = store->AddLocalLabel(kKindClient);
  const std::string longText(60, 'x');
  store->SetSelectorName(id, kSelectorNameMain | kSelectorNameListenOnly, longText);
  store->SetExternalNameLong(id, longText);
  store->SetExternalNameShort(id, longText);
  store->SetDescription(id, longText);
  EXPECT_EQ(store->GetLabelText(id, 0, false), longText.substr(0, 20));
  EXPECT_EQ(store->GetLabelText(id, kLabelTextListenOnly, false), longText.substr(0, 20));
  EXPECT_EQ(store->GetExternalNameLong(id, false), longText.substr(0, 20));
  EXPECT_EQ(store->GetExternalNameShort(id, false), longText.substr(0, 8));
  EXPECT_EQ(store->GetDescription(id), longText.substr(0, 50));
}

TEST(ConsoleStoreLabels, ALabelUpdateWithoutPayloadDeletesTheLabel) {
  auto store = test::NewStore();
  const std::int16_t id = Receive(*store, LabelRecord(10020, 0, 0, 1, 7));
  ASSERT_EQ(store->LocalKindCount(kKindPartyLine), 1);
  // The capture begins after the label has arrived, so only trace lines written from the deletion
  // on are counted.
  test::CTraceCapture trace;
  EXPECT_TRUE(store->SetLabelRecord(id, nullptr, 0));
  EXPECT_EQ(trace.Count("# of Clients: 0, # of PLs: 0, # of Fixed Groups: 0"), 1);
  // The label must be gone from all three ways of reaching it: the record by id, the id by
  // party-line number, and the count of its kind.
  EXPECT_EQ(store->GetLabelRecord(id), nullptr);
  EXPECT_EQ(store->GetLabelId(kKindPartyLine, 7), kNoLabel);
  EXPECT_EQ(store->LocalKindCount(kKindPartyLine), 0);
  // A second push for the same label finds nothing to delete.
  EXPECT_FALSE(store->SetLabelRecord(id, nullptr, 0));
}

}  // namespace
}  // namespace orun
