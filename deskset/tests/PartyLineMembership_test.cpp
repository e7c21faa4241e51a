/*
 * Checks how a party line's members are read from a byte payload, edited on the panel and written
 * back. ReadPartyLineMembership splits a response into marks on selectors and kept entries for
 * members that cannot be toggled. TogglePartyLineMember changes the marks, and
 * BuildPartyLineMembership joins both parts into the update. Response and Entries encode and
 * decode the layout on their own, so the code under test is not measured against itself.
 */
#include "deskset/PartyLineMembership.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "deskset/tests/SelectorCommandsFixture.h"

namespace orun {
namespace {

struct Member {
  std::uint16_t client;
  std::uint8_t mode;
};

// Writes a 4-byte head with label and count, then 10 bytes per member: client, mode and seven zero
// bytes. 16-bit values have the low byte first, so Response(10050, {{20, 3}}) is 14 bytes long and
// starts 42 27 01 00 14 00 03.
std::vector<std::uint8_t> Response(std::uint16_t partyLine, const std::vector<Member>& members) {
  std::vector<std::uint8_t> bytes(4 + members.size() * 10, 0);
  bytes[0] = partyLine & 0xFF;
  bytes[1] = partyLine >> 8;
  bytes[2] = members.size() & 0xFF;
  bytes[3] = (members.size() >> 8) & 0xFF;
  for (std::size_t i = 0; i < members.size(); ++i) {
    bytes[4 + i * 10] = members[i].client & 0xFF;
    bytes[5 + i * 10] = members[i].client >> 8;
    bytes[6 + i * 10] = members[i].mode;
  }
  return bytes;
}

std::vector<Member> Entries(const BuiltPayload& built) {
  std::vector<Member> members;
  // An update without bytes reads as no members, so the caller's comparison fails instead of a
  // null pointer being read.
  if (!built.bytes) return members;
  const std::uint16_t count = built.bytes[2] | built.bytes[3] << 8;
  EXPECT_EQ(built.length, 4u + count * 10u);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* e = built.bytes.get() + 4 + i * 10;
    members.push_back({static_cast<std::uint16_t>(e[0] | e[1] << 8), e[2]});
    for (int r = 3; r < 10; ++r) EXPECT_EQ(e[r], 0) << "reserved bytes of entry " << i;
  }
  return members;
}

bool operator==(const Member& a, const Member& b) { return a.client == b.client && a.mode == b.mode; }
// A uint8_t would be printed as a character; int{} makes a failure show the mode as a number.
void PrintTo(const Member& m, std::ostream* os) { *os << "{" << m.client << ", " << int{m.mode} << "}"; }

// Selectors: 0 Portlink 20, 1 panel 5, 2 SIP 30, 3 a party line, 4 Portlink 20 again, 5 SIP 31, 6 RTSP 40.
const std::vector<PartyLineSelector> kPanel = {{20, 50}, {5, 10}, {30, 102}, {-1, 0},
                                               {20, 50}, {31, 104}, {40, 150}};

TEST(PartyLineMembership, MarksTheFirstSelectorOfEachMemberAndKeepsTheOthersWithTheirMode) {
  // Clients 77 and 600 stand on no selector and 40 on one that cannot be toggled, so these three
  // become kept entries.
  const std::vector<std::uint8_t> response =
      Response(10050, {{20, 3}, {30, 1}, {77, 2}, {40, 3}, {600, 7}});
  PartyLineMembership membership;
  ASSERT_EQ(ReadPartyLineMembership(response.data(), response.size(), kPanel, membership), PayloadCheck::Ok);
  EXPECT_EQ(membership.partyLineLabelId, 10050);
  std::vector<int> marked;
  for (int s = 0; s < kMaxSelectors; ++s) {
    if (membership.marks[s]) marked.push_back(s);
  }
  EXPECT_EQ(marked, (std::vector<int>{0, 2})) << "client 20 on its first selector only; RTSP 40 is not togglable";

  // Sent back: the kept entries as they came (modes unread), then the marked members with mode 3.
  const BuiltPayload update = BuildPartyLineMembership(membership, kPanel);
  ASSERT_TRUE(update.bytes);
  EXPECT_EQ(update.bytes[0] | update.bytes[1] << 8, 10050);
  // Client 30 came with mode 1 and goes back with 3, because a mark holds no mode. The kept
  // clients 77 and 600 retain their 2 and 7.
  EXPECT_EQ(Entries(update), (std::vector<Member>{{77, 2}, {40, 3}, {600, 7}, {20, 3}, {30, 3}}));
}

TEST(PartyLineMembership, TogglesOnlyDeviceMembersAndNamesEachClientOnce) {
  PartyLineMembership membership;
  membership.partyLineLabelId = 10050;
  struct Step {
    int selector;
    // Types 50 and 104 can be toggled; type 10, the party line and type 150 cannot. The indexes -1
    // and 1100 lie outside the seven selectors and must be refused as well.
    bool toggles;
  } const steps[] = {{0, true}, {1, false}, {3, false}, {4, true}, {5, true}, {6, false}, {-1, false}, {1100, false}};
  for (const Step& step : steps) EXPECT_EQ(TogglePartyLineMember(membership, kPanel, step.selector), step.toggles)
                                     << step.selector;
  // Client 20 stands on selectors 0 and 4, both marked: it is named once.
  EXPECT_EQ(Entries(BuildPartyLineMembership(membership, kPanel)), (std::vector<Member>{{20, 3}, {31, 3}}));
  // Unmarked again: gone from the update.
  EXPECT_TRUE(TogglePartyLineMember(membership, kPanel, 5));
  EXPECT_EQ(Entries(BuildPartyLineMembership(membership, kPanel)), (std::vector<Member>{{20, 3}}));
}

TEST(PartyLineMembership, AKeptClientIsNotNamedAgainByAMark) {
  PartyLineMembership membership;
  membership.kept.push_back({30, 1, {}});
  membership.kept.push_back({30, 2, {}});
  membership.marks[2] = true;  // client 30 as well
  EXPECT_EQ(PartyLineUpdateEntries(membership, kPanel).size(), 1u);
  EXPECT_EQ(PartyLineUpdateEntries(membership, kPanel)[0].selectorType, 1) << "the first entry wins";
}

TEST(PartyLineMembership, SelectorsNameTheClientsOfThisSystemOnly) {
  CClientConfigurationData tables;
  test::FillPanelTables(tables);
  const std::vector<PartyLineSelector> selectors = ReadPartyLineSelectors(tables);
  ASSERT_EQ(selectors.size(), 8u);
  // A selector that names no client of this system stays in the list as client -1 with type 0, so
  // a position in the list remains the selector's number.
  const std::int16_t clients[] = {7, 8, 9, -1, -1, -1, -1, -1};
  const std::uint8_t types[] = {101, 102, 10, 0, 0, 0, 0, 0};
  for (std::size_t s = 0; s < selectors.size(); ++s) {
    EXPECT_EQ(selectors[s].clientIndex, clients[s]) << s;
    EXPECT_EQ(selectors[s].clientType, types[s]) << s;
  }
}

TEST(PartyLineMembership, MemberKeyColours) {
  // A text colour of 0 counts as not set, and a pair is taken whole: own text 0x0000FF with
  // background 0 stays as it is and does not borrow 0x222222 from the party line.
  struct Case {
    const char* what;
    KeyColours own, partyLine, expected;
  } const cases[] = {
      {"the label's own pair", {0x0000FF, 0x00FF00}, {0x111111, 0x222222}, {0x0000FF, 0x00FF00}},
      {"own text colour alone counts", {0x0000FF, 0}, {0x111111, 0x222222}, {0x0000FF, 0}},
      {"the party line's pair", {0, 0}, {0x111111, 0x222222}, {0x111111, 0x222222}},
      {"black on white without either", {0, 0}, {0, 0}, {0, 0xFFFFFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(PartyLineMemberColours(c.own, c.partyLine), c.expected) << c.what;
}

TEST(PartyLineMembership, MalformedResponsesAreRefusedAndChangeNothing) {
  PartyLineMembership membership;
  membership.partyLineLabelId = 10001;
  membership.kept.push_back({9, 3, {}});
  std::vector<std::uint8_t> good = Response(10050, {{20, 3}, {77, 2}});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"head cut", {0x42, 0x27, 0x01}},
      {"count above the entries", Response(10050, {{20, 3}})},
      {"entries beyond the count", good},
      {"count above the limit", Response(10050, {})},
  };
  // Response writes a count that matches its entries, so the damage is done here by position in
  // the table; a row inserted above would shift it. A count of 2 needs 24 bytes where this row has
  // 14.
  cases[2].bytes[2] = 2;
  cases[3].bytes.push_back(0);
  cases[4].bytes[2] = 0xE9;  // 1001
  cases[4].bytes[3] = 0x03;
  for (const Case& c : cases) {
    // One membership goes through the whole table, so a response that was partly applied before
    // its refusal would show in the checks below. The empty row may pass a null pointer with
    // length 0.
    EXPECT_NE(ReadPartyLineMembership(c.bytes.data(), c.bytes.size(), kPanel, membership), PayloadCheck::Ok)
        << c.what;
    EXPECT_EQ(membership.partyLineLabelId, 10001) << c.what;
    EXPECT_EQ(membership.kept.size(), 1u) << c.what;
  }

  const unsigned seed = 4545;  // fixed: a failure replays as it ran
  std::mt19937 random(seed);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes(random() % 64);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // At most 63 bytes hold at most five entries, so the high byte of the count is 0. A size of 34
    // gives 3 entries and fits exactly, while 37 also gives 3 but leaves three bytes over and is
    // refused.
    if (bytes.size() >= 4 && round % 2) {  // a plausible count, so some pass
      const std::size_t count = (bytes.size() - 4) / 10;
      bytes[2] = static_cast<std::uint8_t>(count);
      bytes[3] = 0;
    }
    PartyLineMembership read;
    if (ReadPartyLineMembership(bytes.data(), bytes.size(), kPanel, read) == PayloadCheck::Ok) {
      // An entry that was read yields at most one entry in the update, and repeated clients are
      // merged, so the update cannot name more members than the response had.
      EXPECT_LE(PartyLineUpdateEntries(read, kPanel).size(), (bytes.size() - 4) / 10) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace orun
