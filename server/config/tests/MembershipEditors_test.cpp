/*
 * Tests the editors that change who belongs to a party line and whom a client listens to. The
 * party line tests pass a whole member list and then look at the clients' selector lists, because
 * membership shows up there as entries. The listen set tests change single bits or replace all
 * sets of one type from an encoded pair list, then check the bits, the reported changes and the
 * save schedule. The pair list parser is also tested alone, and the random test uses it to predict
 * what the editor must accept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "server/config/CListenSetEditor.h"
#include "server/config/CPartyLineEditor.h"
#include "server/config/CSelectorEditor.h"
#include "server/config/ListenPairList.h"
#include "server/config/tests/EditingFixture.h"

namespace orun {
namespace {

class PartyLineEditorTest : public test::CEditingTest {
 protected:
  CPartyLineEditor m_editor{m_config};
  std::vector<PartyLineMember> Members(int partyLine) { return m_editor.GetPartyLineMembers(partyLine).members; }
  // Counts how often a label occurs in a client's selector list. Position starts at -1 and carries
  // the search forward, while type goes back to 0 so that each search starts with the same value.
  // A result above 1 means a duplicate entry.
  int EntriesFor(int client, int label) {
    int n = 0, position = -1;
    std::uint8_t type = 0;
    while (CSelectorEditor(m_config).FindNextSelectorForLabel(client, position, label, type)) ++n, type = 0;
    return n;
  }
};

TEST_F(PartyLineEditorTest, MembershipFollowsTheListAndRepeatedUpdatesAddNoDuplicate) {
  for (int c : {1, 2, 4}) AddClient(c, 10);
  const std::int16_t pl0 = AddPartyLine(0);
  const std::int16_t pl1 = AddPartyLine(1);
  // The colours are set on the party line, not on a client; client 4 is later expected to show
  // them because it became a member.
  m_config.SetSelectorTextColors(pl0, 0xFF112233, 0xFF445566);
  int position = -1;
  // Client 4 starts on the other party line, so joining pl0 has to remove this entry.
  ASSERT_TRUE(CSelectorEditor(m_config).InsertSelectorAssignment(4, position, pl1, kSelectorTalk));

  // Client 2 exists but is not listed, so it must not turn up among the members.
  const std::vector<PartyLineMember> list = {{1, kSelectorTalkListen}, {4, kSelectorListen}};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(m_editor.SetPartyLineMembers(pl0, list));
    EXPECT_EQ(Members(pl0), list);
    EXPECT_EQ(EntriesFor(1, pl0), 1);
    EXPECT_EQ(EntriesFor(4, pl0), 1);
  }
  EXPECT_EQ(EntriesFor(4, pl1), 0) << "client 4 left its other party line";
  std::uint32_t fg = 0, bg = 0;
  ASSERT_TRUE(m_config.GetSelectorTextColors(4, fg, bg));
  EXPECT_EQ(fg, 0xFF112233u);

  // Changing a member's type replaces its entry; a member left out loses it and its colours.
  ASSERT_TRUE(m_editor.SetPartyLineMembers(pl0, {{1, kSelectorTalk}}));
  EXPECT_EQ(Members(pl0), (std::vector<PartyLineMember>{{1, kSelectorTalk}}));
  EXPECT_EQ(EntriesFor(1, pl0), 1);
  ASSERT_TRUE(m_config.GetSelectorTextColors(4, fg, bg));
  EXPECT_EQ(fg, 0u);
  EXPECT_EQ(bg, 0u);
}

TEST_F(PartyLineEditorTest, MembersAllowedOnSeveralPartyLinesKeepTheirOthers) {
  AddClient(4, 10);
  const std::int16_t pl0 = AddPartyLine(0);
  const std::int16_t pl1 = AddPartyLine(1);
  // Without this flag the second call below would take client 4 off pl1, as the test above shows
  // for an ordinary member.
  m_config.SetLabelFlagB(4, kAllowMemberAssignmentToMultiplePartyLines, true);
  ASSERT_TRUE(m_editor.SetPartyLineMembers(pl1, {{4, kSelectorTalk}}));
  ASSERT_TRUE(m_editor.SetPartyLineMembers(pl0, {{4, kSelectorTalk}}));
  EXPECT_EQ(EntriesFor(4, pl1), 1);
  EXPECT_EQ(EntriesFor(4, pl0), 1);
}

TEST_F(PartyLineEditorTest, BadListsAreRefusedWhole) {
  AddClient(1, 10);
  const std::int16_t pl0 = AddPartyLine(0);
  const std::int16_t client = m_config.ResolveLabelId(1);
  // Several lists pair a valid client 1 entry with a bad one. An editor that applied entries while
  // checking them would leave client 1 behind, which the check for an empty member list would
  // catch.
  const std::vector<std::pair<int, std::vector<PartyLineMember>>> cases = {
      {pl0, {{1, kSelectorTalk}, {2, kSelectorTalk}}},  // client 2 does not exist
      {pl0, {{1, 0}}},                                   // layout type
      {pl0, {{1, 4}}},
      {pl0, {{1, kSelectorTalk}, {1, kSelectorListen}}},  // twice
      {pl0, {{999, kSelectorTalk}}},
      {client, {{1, kSelectorTalk}}},  // not a party line
      {12345, {{1, kSelectorTalk}}},
  };
  for (const auto& [label, list] : cases) {
    EXPECT_FALSE(m_editor.SetPartyLineMembers(label, list));
    EXPECT_TRUE(Members(pl0).empty());
  }
  // Asking for the members of a label that is no party line is answered with kNoLabel instead of a
  // label id.
  EXPECT_EQ(m_editor.GetPartyLineMembers(client).labelId, kNoLabel);
}

class ListenSetEditorTest : public test::CEditingTest {
 protected:
  CListenSetEditor m_editor{m_config};
  const CBitSet& Set(ListenSet which, int client) { return *m_config.Memberships().Listen(which, client); }
};

TEST_F(ListenSetEditorTest, SingleMembersMarkTheClientWithoutASave) {
  struct Case {
    bool (CListenSetEditor::*set)(int, int, bool);
    ListenSet which;
    ChangeItem summary;
  };
  // The three setters share one signature, so a member pointer lets the same checks run for each
  // set. Each row also names the summary change that belongs to its set.
  const Case cases[] = {{&CListenSetEditor::SetForcedListen, ListenSet::Forced, ChangeItem::ForcedListenSets},
                        {&CListenSetEditor::SetBlockedListen, ListenSet::Blocked, ChangeItem::BlockedListenSets},
                        {&CListenSetEditor::SetNearbyListen, ListenSet::Nearby, ChangeItem::NearbyListenSets}};
  for (const Case& c : cases) {
    ForgetChanges();
    // This test adds no clients: the sets work on client numbers, whether or not a client was
    // created.
    ASSERT_TRUE((m_editor.*c.set)(3, 999, true));
    EXPECT_TRUE(Set(c.which, 3).TestBit(999));
    EXPECT_TRUE(Took(ChangeItem::ListenSets, 3));
    EXPECT_TRUE(Took(c.summary, -1));
    EXPECT_TRUE(Flag(ClientFlag::ListenSets, 3));
    // A single change is reported to the client but schedules no save, unlike replacing a whole
    // list, which the next test expects to leave a save pending.
    EXPECT_FALSE(Tracker().SaveSchedule().IsSavePending());
    ASSERT_TRUE((m_editor.*c.set)(3, 999, false));
    EXPECT_FALSE(Set(c.which, 3).TestBit(999));
    // Client and member must both lie in 0 to 999; each pair breaks just one of the two limits.
    for (auto [client, member] : {std::pair{-1, 0}, {1000, 0}, {0, -1}, {0, 1000}}) {
      EXPECT_FALSE((m_editor.*c.set)(client, member, true));
    }
  }
}

TEST_F(ListenSetEditorTest, ListsReplaceEverySetUpTo200PairsInOrder) {
  for (int c : {0, 5, 200}) AddClient(c, 10);
  // Gives client 5 a member that the new list lacks. The list holds the pair 5, 994 for it, so bit
  // 9 must be gone afterwards.
  ASSERT_TRUE(m_editor.SetForcedListen(5, 9, true));
  ForgetChanges();
  std::vector<ListenPair> pairs;
  // Pair i joins client i to member 999 - i, so the last pair is 199, 800. Clients ascend, which
  // is the order the list is read back in, and the bytes can be compared directly.
  for (int i = 0; i < kMaxListenPairs; ++i) pairs.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(999 - i)});
  const std::vector<std::uint8_t> bytes = EncodeListenPairList(pairs);
  // Two bytes of count and four bytes for each of 200 pairs: 2 + 4 * 200 = 802.
  ASSERT_EQ(bytes.size(), 802u);
  ASSERT_TRUE(m_editor.SetForcedListenList(bytes.data(), bytes.size()));
  EXPECT_FALSE(Set(ListenSet::Forced, 5).TestBit(9)) << "old members are gone";
  EXPECT_TRUE(Set(ListenSet::Forced, 199).TestBit(800));
  EXPECT_EQ(m_editor.GetForcedListenList(), bytes);
  EXPECT_TRUE(Took(ChangeItem::ListenSets, 199));
  EXPECT_TRUE(Took(ChangeItem::ForcedListenSets, -1));
  EXPECT_TRUE(Tracker().SaveSchedule().IsSavePending());

  // A client above the pairs' range adds a 201st pair, which is dropped when read.
  ASSERT_TRUE(m_editor.SetForcedListen(200, 1, true));
  EXPECT_EQ(m_editor.GetForcedListenList(), bytes);

  // An empty list empties every set and tells the clients that lost members.
  ForgetChanges();
  // An empty list still has its two count bytes. A buffer of no bytes at all is malformed, as the
  // parser test shows.
  const std::vector<std::uint8_t> empty = EncodeListenPairList({});
  ASSERT_TRUE(m_editor.SetForcedListenList(empty.data(), empty.size()));
  EXPECT_EQ(m_editor.GetForcedListenList(), empty);
  EXPECT_TRUE(Flag(ClientFlag::ListenSets, 5));
  EXPECT_TRUE(Flag(ClientFlag::ListenSets, 200));
  EXPECT_TRUE(m_editor.GetBlockedListenList() == empty);
}

TEST(ListenPairList, MalformedListsAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The count and the two numbers of a pair are 16-bit values with the low byte first: 0xE8, 0x03
  // is client 1000, one above the highest. The 201-pair row has a length that agrees with its
  // count, 2 + 4 * 201 = 806 bytes, so a length check alone would let it through.
  const Case cases[] = {
      {"nothing", {}},
      {"half a count", {1}},
      {"count without pairs", {1, 0}},
      {"pair cut short", {1, 0, 1, 0, 2}},
      {"bytes beyond the count", {0, 0, 1}},
      {"201 pairs", [] { std::vector<std::uint8_t> b(2 + 4 * 201); b[0] = 201; return b; }()},
      {"client 1000", {1, 0, 0xE8, 0x03, 0, 0}},
      {"member 65535", {1, 0, 0, 0, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    // The output starts with a pair in it, to show that a refused list clears it and leaves no old
    // contents for the caller to use.
    std::vector<ListenPair> pairs{{1, 1}};
    std::string error;
    EXPECT_FALSE(ParseListenPairList(c.bytes.data(), c.bytes.size(), pairs, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(pairs.empty()) << c.name;
  }
  std::vector<ListenPair> pairs;
  std::string error;
  EXPECT_FALSE(ParseListenPairList(nullptr, 2, pairs, error));
}

TEST_F(ListenSetEditorTest, RandomListsAreEitherTakenWholeOrChangeNothing) {
  const unsigned seed = std::random_device{}();
  // The seed appears in a failure message, so a failing run can be repeated by putting that number
  // in.
  SCOPED_TRACE(testing::Message() << "SEED=" << seed);
  std::mt19937 random(seed);
  AddClient(3, 10);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> bytes(random() % 40);
    // About three quarters of the bytes are below 8, which keeps many client and member numbers
    // small enough to be valid.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() % 4 ? random() % 8 : random());
    // Odd rounds get a count that fits the length, since random counts would rarely match. With 10
    // bytes the count becomes 2 and fits exactly; with 11 it is also 2, leaving one byte over, so
    // malformed lengths still occur.
    if (bytes.size() >= 2 && round % 2) bytes[0] = static_cast<std::uint8_t>((bytes.size() - 2) / 4), bytes[1] = 0;
    const std::vector<std::uint8_t> before = m_editor.GetBlockedListenList();
    std::vector<ListenPair> pairs;
    std::string error;
    const bool valid = ParseListenPairList(bytes.data(), bytes.size(), pairs, error);
    // The editor must agree with the parser in both directions: it may neither refuse a valid list
    // nor take a malformed one.
    ASSERT_EQ(m_editor.SetBlockedListenList(bytes.data(), bytes.size()), valid);
    if (!valid) {
      ASSERT_EQ(m_editor.GetBlockedListenList(), before);
    }
  }
}

}  // namespace
}  // namespace orun
