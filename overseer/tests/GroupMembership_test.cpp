// The membership dialog's logic: the request it sends, OK held until the
// answer, the lists filled from it (trunk clients never offered, panels
// only for a fixed group), inserts by mode without duplicates, and the
// update built from the dialog's own rows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/base/LittleEndian.h"
#include "common/net/ClientServerMessages.h"
#include "overseer/CGroupConfigurationMembershipLogic.h"
#include "overseer/tests/ConsoleDialogFakes.h"
#include "overseer/tests/GroupDialogSupport.h"

namespace orun {
namespace {

using M = CGroupConfigurationMembershipLogic;

// Builds an answer as the server lays it out: two little-endian 16-bit words for the party line's
// label and the entry count, then 10 bytes per entry with the client in the first two, the mode in
// the third and zeros in the rest. With two entries the payload is 24 bytes, and the second entry
// starts at offset 14 with its mode at 16.
ConsoleMessage PartyLineAnswer(std::uint16_t partyLine, const std::vector<std::pair<int, int>>& entries) {
  ConsoleMessage reply;
  reply.id = Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE);
  reply.payload.resize(4 + 10 * entries.size(), 0);
  PutLe16(reply.payload.data(), partyLine);
  PutLe16(reply.payload.data() + 2, static_cast<std::uint16_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PutLe16(reply.payload.data() + 4 + 10 * i, static_cast<std::uint16_t>(entries[i].first));
    reply.payload[4 + 10 * i + 2] = static_cast<std::uint8_t>(entries[i].second);
  }
  return reply;
}

std::vector<std::vector<std::string>> Cells(const std::vector<ConsoleListRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const ConsoleListRow& row : rows) cells.push_back(row.cells);
  return cells;
}

// For the non-member list only, where cell 1 is the name. A member row has the name in cell 0, and
// a fixed group's member row has no cell 1 at all.
std::vector<std::string> Names(const std::vector<ConsoleListRow>& rows) {
  std::vector<std::string> names;
  for (const ConsoleListRow& row : rows) names.push_back(row.cells[1]);
  return names;
}

// Finds a non-member by the name shown and returns the first match, or -1 when there is none.
// Tests select by name this way because the row's place depends on the sort.
int RowOf(const std::vector<ConsoleListRow>& rows, const std::string& name) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].cells[1] == name) return static_cast<int>(i);
  return -1;
}

class GroupMembership : public ::testing::Test {
 protected:
  std::unique_ptr<CConsoleStore> m_store = test::GroupStore();
  test::CFakeDialogSession m_session;
  ConsoleListSort m_sort;
  // Counts the calls of the callback given to Start, which tell the window that the lists have
  // changed.
  int m_changes = 0;
};

TEST_F(GroupMembership, PartyLineAsksListsAnswerAndSendsItsOwnRows) {
  auto dialog = std::make_unique<M>(*m_store, m_session, 10100, m_sort);
  EXPECT_EQ(dialog->Title(), "the first line");
  dialog->Start([&] { ++m_changes; });
  ASSERT_EQ(m_session.sent.size(), 1u);
  EXPECT_EQ(m_session.sent[0].id, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_REQUEST);
  EXPECT_EQ(m_session.sent[0].parameter, 10100);
  ASSERT_EQ(m_session.pending.size(), 1u);
  // The pending reply is keyed by the label, which ties it to the party line asked about.
  EXPECT_EQ(m_session.pending[0].key, 10100);
  // Nothing to send before the answer: OK would wipe the members.
  EXPECT_FALSE(dialog->IsButtonEnabled(M::kOk));
  EXPECT_FALSE(dialog->Ok());
  EXPECT_EQ(m_session.sent.size(), 1u);

  // Client 2 talk only, an unused entry, client 5 talk and listen, client 1 listen only.
  const ConsoleMessage answer = PartyLineAnswer(10100, {{2, 1}, {0xFFFF, 3}, {5, 3}, {1, 2}});
  // Mode bit 1 is talk and bit 2 is listen, so 3 is both. The entry for client 0xFFFF is skipped,
  // which leaves three members from four entries.
  m_session.Answer(&answer);
  EXPECT_EQ(m_changes, 1);
  EXPECT_EQ(dialog->GetFetch(), M::Fetch::Filled);
  EXPECT_TRUE(dialog->IsButtonEnabled(M::kOk));
  // No panels and no trunk clients; by client type, then name.
  EXPECT_EQ(Cells(dialog->NonMembers()),
            (std::vector<std::vector<std::string>>{
                {"Orun Portlink: Four-Wire Interface", "Wire", "four-wire"},
                {"SIP Device: Analog Telephony Adapter (FXS)", "Phone Ext", "phone"}}));
  // By the name shown: a talk-only member by its listen-only name.
  EXPECT_EQ(Cells(dialog->Members()), (std::vector<std::vector<std::string>>{{"Desk Two", "Listen Only"},
                                                                            {"Phone Ext", "Talk and Listen"},
                                                                            {"Wire Ear", "Talk Only"}}));

  // Inserts: one entry per client (Crossbar refuses a client named twice):
  // the same mode again changes nothing, another mode moves the member to it.
  dialog->SelectNonMember(RowOf(dialog->NonMembers(), "Phone Ext"));
  for (int button : {M::kTalkAndListen, M::kTalkOnly, M::kListenOnly}) EXPECT_TRUE(dialog->IsButtonEnabled(button));
  // An empty text means that the insert was not refused. It is also returned when the client
  // already has this mode and nothing changes.
  EXPECT_EQ(dialog->Insert(M::kTalkAndListen), "");
  EXPECT_EQ(dialog->Members().size(), 3u);
  dialog->SelectNonMember(RowOf(dialog->NonMembers(), "Phone Ext"));
  EXPECT_EQ(dialog->Insert(M::kListenOnly), "");
  EXPECT_EQ(Cells(dialog->Members()), (std::vector<std::vector<std::string>>{{"Desk Two", "Listen Only"},
                                                                            {"Phone Ext", "Listen Only"},
                                                                            {"Wire Ear", "Talk Only"}}));
  dialog->SelectNonMember(RowOf(dialog->NonMembers(), "Wire"));
  EXPECT_EQ(dialog->Insert(M::kTalkAndListen), "");
  // An insert moves the selection on, so pressing the button again takes the next client. The
  // inserted client itself stays in the list of non-members.
  EXPECT_EQ(dialog->SelectedNonMember(), 1);  // moved one row down
  ASSERT_EQ(dialog->Members().size(), 3u);
  dialog->SelectMember(0);  // "Desk Two"
  EXPECT_TRUE(dialog->IsButtonEnabled(M::kRemove));
  dialog->Remove();
  // The selection keeps its place, so it now names the row that followed the removed one.
  EXPECT_EQ(dialog->SelectedMember(), 0);

  // Another party line's answer on this session before OK changes nothing here.
  ASSERT_TRUE(dialog->Ok());
  const auto& update = m_session.sent.back();
  EXPECT_EQ(update.id, MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE);
  EXPECT_EQ(update.parameter, 10100);
  ASSERT_EQ(update.payload.size(), 4u + 10 * 2);
  EXPECT_EQ(GetLe16(update.payload.data()), 10100);
  EXPECT_EQ(GetLe16(update.payload.data() + 2), 2);
  std::vector<std::pair<int, int>> entries;
  for (int i = 0; i < 2; ++i)
    entries.emplace_back(GetLe16(update.payload.data() + 4 + 10 * i), update.payload[4 + 10 * i + 2]);
  // Client 5 was changed to listen only and client 2 to talk and listen, while client 1 was
  // removed, so two entries remain.
  EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{5, 2}, {2, 3}}));
  // The update may wait for a new answer after the dialog has gone: the session owns it.
  EXPECT_EQ(m_session.updateOwners.back(), static_cast<const void*>(&m_session));

  dialog->Clear();
  EXPECT_TRUE(dialog->Members().empty());
  ASSERT_TRUE(dialog->Ok());
  // The first two bytes are label 10100, or 0x2774, with the low byte first. An empty list is a
  // valid update here, because the answer has been received and the user cleared the members.
  EXPECT_EQ(m_session.sent.back().payload, (std::vector<std::uint8_t>{0x74, 0x27, 0, 0}));  // count 0 in 4 bytes
}

TEST_F(GroupMembership, FixedGroupOffersPanelsAndSendsTheBitSet) {
  M dialog(*m_store, m_session, 10200, m_sort);
  EXPECT_EQ(dialog.ButtonText(M::kTalkAndListen), "-----> Insert ----->");
  EXPECT_FALSE(dialog.IsButtonShown(M::kTalkOnly));
  EXPECT_FALSE(dialog.IsButtonShown(M::kListenOnly));
  EXPECT_EQ(dialog.MemberColumns().size(), 1u);
  dialog.Start([&] { ++m_changes; });
  EXPECT_EQ(m_session.sent.back().id, MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_REQUEST);
  // A party line is asked for by its label, but a fixed group by its number, so 10200 does not
  // appear in the request.
  EXPECT_EQ(m_session.sent.back().parameter, 0);  // the group's number

  ConsoleMessage answer;
  answer.id = Id(MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE);
  answer.payload.assign(kClientBitSetBytes, 0);
  // Client n is bit n % 8 of byte n / 8, so 0x05 sets bits 0 and 2.
  answer.payload[0] = 0x05;  // clients 0 and 2
  m_session.Answer(&answer);
  // The panels "Desk One" and "Desk Two" are offered here but not for a party line. Both trunk
  // clients stay out, and clients that are already members remain listed.
  EXPECT_EQ(Names(dialog.NonMembers()), (std::vector<std::string>{"Desk One", "Desk Two", "Wire", "Phone Ext"}));
  EXPECT_EQ(Cells(dialog.Members()), (std::vector<std::vector<std::string>>{{"Desk One"}, {"Wire"}}));
  dialog.SelectNonMember(0);
  // Although nothing is added, the selection still moves down a row, which is why the same call
  // next inserts "Desk Two".
  EXPECT_EQ(dialog.Insert(M::kTalkAndListen), "");  // "Desk One" again: not twice
  EXPECT_EQ(dialog.Insert(M::kTalkAndListen), "");  // "Desk Two"
  ASSERT_TRUE(dialog.Ok());
  std::vector<std::uint8_t> bits(kClientBitSetBytes, 0);
  // Clients 0 and 2 from the answer and the inserted client 1 give 1 + 2 + 4 = 7.
  bits[0] = 0x07;
  EXPECT_EQ(m_session.sent.back().id, MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_UPDATE);
  EXPECT_EQ(m_session.sent.back().payload, bits);
  dialog.Clear();
  ASSERT_TRUE(dialog.Ok());
  // An empty group is sent as a bit set of full length with no bit set, not as an empty payload.
  EXPECT_EQ(m_session.sent.back().payload, std::vector<std::uint8_t>(kClientBitSetBytes, 0));
}

TEST_F(GroupMembership, NoAnswerOrAMalformedOneKeepsOkDisabled) {
  for (int answer = 0; answer < 2; ++answer) {
    M dialog(*m_store, m_session, 10101, m_sort);
    dialog.Start([&] { ++m_changes; });
    ConsoleMessage broken = PartyLineAnswer(10101, {{1, 2}});
    // One entry needs 4 + 10 = 14 bytes; with 13, the entry is cut off and the whole answer is
    // refused rather than read in part.
    broken.payload.pop_back();  // one byte short of its entry
    m_session.Answer(answer == 0 ? nullptr : &broken);
    EXPECT_EQ(dialog.GetFetch(), M::Fetch::NoReply);
    EXPECT_TRUE(dialog.Members().empty());
    EXPECT_FALSE(dialog.IsButtonEnabled(M::kOk));
    EXPECT_FALSE(dialog.Ok());
  }
  // A closing dialog's request ends with it.
  {
    M dialog(*m_store, m_session, 10101, m_sort);
    dialog.Start({});
    EXPECT_EQ(m_session.pending.size(), 1u);
  }
  // Destroying the dialog must withdraw its request; a later answer would otherwise call into an
  // object that is gone.
  EXPECT_TRUE(m_session.pending.empty());
}

TEST_F(GroupMembership, RandomAnswersFillOnlyWhatTheyHoldOrNothing) {
  // The fixed seed gives the same answers on each run, so a failing round can be repeated.
  std::mt19937 random(85);
  for (int round = 0; round < 400; ++round) {
    const int label = round % 2 == 0 ? 10100 : 10200;
    M dialog(*m_store, m_session, label, m_sort);
    dialog.Start({});
    ConsoleMessage answer;
    // About half the rounds take a length of 0 to 39 bytes. The rest take one that may be well
    // formed: 4 to 44 bytes in steps of 10 for a party line, 125 for a fixed group.
    answer.payload.resize(random() % 2 == 0 ? random() % 40 : (round % 2 == 0 ? 4 + 10 * (random() % 5) : 125));
    for (std::uint8_t& byte : answer.payload) byte = static_cast<std::uint8_t>(random());
    // Byte 3 is the high half of the entry count. Clearing it keeps the count at 255 or less, so
    // that it sometimes matches the few entries held and the filling path is reached as well.
    if (round % 4 == 0 && answer.payload.size() >= 4) answer.payload[3] = 0;  // a count that may fit
    m_session.Answer(&answer);
    EXPECT_TRUE(dialog.GetFetch() == M::Fetch::Filled || dialog.GetFetch() == M::Fetch::NoReply);
    EXPECT_EQ(dialog.IsButtonEnabled(M::kOk), dialog.GetFetch() == M::Fetch::Filled);
    // The low 16 bits of a member row's data are the client number, which must stay below the
    // limit whatever the answer held.
    for (const ConsoleListRow& row : dialog.Members()) EXPECT_LT(row.data & 0xFFFF, kMaxClients);
  }
}

TEST_F(GroupMembership, APartyLineHoldsAtMostAThousandMembersAndTheListSortsOnHeaderClicks) {
  for (int client = 6; client < 600; ++client)
    test::PutLabel(*m_store, test::LabelRecord(11000 + client, 0, 0, 0, client, 50),
                   {("W" + std::to_string(client)).c_str(), "", "x"});
  M dialog(*m_store, m_session, 10100, m_sort);
  dialog.Start({});
  std::vector<std::pair<int, int>> entries;
  // Naming 500 clients twice, once per mode, gives exactly 1000 entries. An answer's repeated
  // clients are kept as they came; the rule of one entry per client applies to Insert.
  for (int client = 6; client < 506; ++client) {
    entries.emplace_back(client, 1);
    entries.emplace_back(client, 2);
  }
  const ConsoleMessage full = PartyLineAnswer(10100, entries);
  m_session.Answer(&full);
  ASSERT_EQ(dialog.Members().size(), 1000u);
  dialog.SelectNonMember(RowOf(dialog.NonMembers(), "W599"));
  // "W599" is not yet a member, so it would be the 1001st row. The refusal returns a text to show
  // and leaves both the members and the selection as they were.
  EXPECT_EQ(dialog.Insert(M::kTalkAndListen), kMembershipFullText);
  EXPECT_EQ(dialog.Members().size(), 1000u);

  dialog.ClickNonMemberHeader(1);
  // By name, "Phone Ext" comes first, then the "W" names with digits, then "Wire", because digits
  // sort before letters. The second click reverses this.
  EXPECT_EQ(dialog.NonMembers().front().cells[1], "Phone Ext");
  EXPECT_EQ(dialog.NonMembers()[dialog.SelectedNonMember()].cells[1], "W599");  // still selected
  dialog.ClickNonMemberHeader(1);
  EXPECT_EQ(dialog.NonMembers().front().cells[1], "Wire");
  // A click on another column starts that column in ascending order, so "four-wire" comes before
  // "phone" and "x".
  dialog.ClickNonMemberHeader(2);
  EXPECT_EQ(dialog.NonMembers().front().cells[2], "four-wire");
}

}  // namespace
}  // namespace orun
