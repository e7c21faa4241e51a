// The client statistics view's model on a fake link and view and a real
// store: rows from successive synthetic answers (states and colours, rates,
// the loss formulas, the ring, a reconnect), the check boxes, the "/Debug"
// columns, sorting and the resets; the SIP registrations' rows beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/records/ClientStatisticsRecord.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/RecordFields.h"
#include "overseer/CClientStatisticsLogic.h"
#include "overseer/CPacketLossHistory.h"
#include "overseer/CSipRegistrationsLogic.h"
#include "overseer/ClientStatisticsTexts.h"
#include "overseer/tests/ConsoleStoreSupport.h"
#include "overseer/tests/ConsoleViewFakes.h"

namespace orun {
namespace {

constexpr std::int64_t kStatisticsNow = 1'800'000'000;

struct Answer {
  std::vector<ClientStatisticsRecord> records;
  std::int64_t time = kStatisticsNow;
  std::vector<std::uint8_t> Bytes() const {
    ClientStatisticsHead head{static_cast<std::uint32_t>(records.size()), time};
    std::vector<std::uint8_t> bytes(sizeof head + records.size() * sizeof(ClientStatisticsRecord));
    std::memcpy(bytes.data(), &head, sizeof head);
    if (!records.empty()) std::memcpy(bytes.data() + sizeof head, records.data(), records.size() * sizeof records[0]);
    return bytes;
  }
};

TEST(PacketLossHistory, LossesOverTheRefreshTheRingAndSinceLogin) {
  EXPECT_EQ(CPacketLossHistory::LossPercent(0, 0), 0.0);
  EXPECT_EQ(CPacketLossHistory::LossPercent(3, 0), 100.0);
  EXPECT_EQ(CPacketLossHistory::LossPercent(1, 3), 25.0);
  CPacketLossHistory history;
  PacketLossFigures f = history.Feed(1000, 100, 0);
  EXPECT_FALSE(f.kbps);  // no previous counters
  f = history.Feed(3000, 150, 50);
  EXPECT_DOUBLE_EQ(*f.kbps, 16.0);  // 2,000 bytes x 8 / 1000
  EXPECT_DOUBLE_EQ(f.lastRefresh, 50.0);
  EXPECT_DOUBLE_EQ(f.lastMinute, 50.0);
  EXPECT_DOUBLE_EQ(f.sinceLogin, 25.0);
  // Sixty loss-free refreshes push the lossy one out of the ring.
  for (int i = 1; i <= 59; ++i) f = history.Feed(3000, 150 + 10 * i, 50);
  EXPECT_GT(f.lastMinute, 0.0);
  f = history.Feed(3000, 150 + 600, 50);
  EXPECT_EQ(f.lastMinute, 0.0);
  EXPECT_EQ(f.lastRefresh, 0.0);
  // A counter going backwards starts afresh instead of wrapping.
  f = history.Feed(10, 5, 0);
  EXPECT_FALSE(f.kbps);
  EXPECT_EQ(f.lastRefresh, 0.0);
  EXPECT_EQ(f.lastMinute, 0.0);
}

class ClientStatisticsLogic : public ::testing::Test {
 protected:
  ClientStatisticsLogic() {
    Client(0, 10, "Desk", "Desk LO", "First desk");
    Client(1, 50, "Wire", "", "A device");
    Client(2, 100, "Phone", "", "A phone");
    Client(3, 10, "Unused", "", "Never seen");
  }
  void Client(int index, std::uint8_t type, const char* name, const char* listenOnly, const char* description) {
    const std::int16_t id = store->AllocateLabel(kKindClient, index);
    (void)store->SetClientType(id, type);
    (void)store->SetSelectorNames(id, kSelectorNameMain, name);
    if (*listenOnly) (void)store->SetSelectorNames(id, kSelectorNameListenOnly, listenOnly);
    (void)store->SetDescription(id, description);
  }
  void Refresh(CClientStatisticsLogic& l, const Answer& answer) {
    l.OnTimer(CPollCycle::kRestTimer);
    l.OnTimer(CPollCycle::kAskTimer);
    ASSERT_TRUE(link.Answer(0, answer.Bytes()));
  }
  std::string Texts(int client, std::initializer_list<int> columns) const {
    const StatisticsRow* row = view.Row(client);
    if (row == nullptr) return "(none)";
    std::string out;
    for (int c : columns) out += (out.empty() ? "" : "|") + row->texts[c];
    return out;
  }
  static ClientStatisticsRecord OnLine(std::uint32_t bytes, std::uint32_t packets, std::uint32_t lost) {
    ClientStatisticsRecord r{};
    r.flags = 1;
    r.processorLoad = 12;
    r.secondProcessorLoad = 40;
    r.lastChangeSeconds = kStatisticsNow - 3725;  // 1 h 2 min 5 s
    r.clientBytesSent = bytes;
    r.serverPacketsReceived = packets;
    r.serverPacketsLost = lost;
    r.clientBytesReceived = bytes / 2;
    r.clientPacketsReceived = packets;
    r.addressNet = 0x0100007F;  // 127.0.0.1 in network order
    r.packedVersion = 0;
    r.peakArrivalDeviationMs = 7;
    r.jitterBufferMs = 40;
    r.clientPeakDeviationMs = 0xFFFF;
    r.clientJitterBufferMs = 60;
    r.batteryLevel = 80;
    r.batteryState = 1;
    r.receiveFillBlocks = 3;
    r.sendFillBlocks = 4;
    r.receiveUnderruns = 5;
    r.clippedSamples = 6;
    r.droppedFrames = 7;
    return r;
  }
  std::unique_ptr<CConsoleStore> store = test::NewStore();
  test::CFakeViewLink link;
  test::CFakeStatisticsView view;
  CClientStatisticsLogic logic{link, view, *store, false};
};

TEST_F(ClientStatisticsLogic, RowsFromSuccessiveAnswers) {
  ClientStatisticsRecord off{};
  off.lastChangeSeconds = kStatisticsNow - 400;
  off.disconnectCount = 2;
  off.disconnectedSeconds = 100;
  off.addressNet = 0x0200000A;
  ClientStatisticsRecord phone = OnLine(0, 0, 0);
  Answer answer{{OnLine(1000, 100, 0), off, phone, ClientStatisticsRecord{}}};
  Refresh(logic, answer);
  EXPECT_EQ(link.sent[0].id, Id(MessageId::ADMIN_CLIENT_STATISTICS_REQUEST));
  EXPECT_EQ(link.sent[0].payload, (std::vector<std::uint8_t>{0, 0}));
  ASSERT_EQ(view.rows.size(), 3u);  // the unused client is hidden
  EXPECT_EQ(Texts(0, {0, 1, 2, 3, 4, 5, 6, 7, 10, 16, 17, 18, 20}),
            "Orun Deskset|Desk / Desk LO |On-Line|1h, 2m|-|-|-|-|- (40)|12%|80%(-)|127.0.0.1|First desk");
  EXPECT_EQ(view.Row(0)->state, StatisticsRowState::OnLine);
  // Off line after two disconnects: red, the disconnected time growing.
  EXPECT_EQ(Texts(1, {2, 3, 4, 5, 6, 18}), "Off-Line|6m, 40s|2|8m|-|10.0.0.2");
  EXPECT_EQ(view.Row(1)->state, StatisticsRowState::OffLineAfterDisconnect);
  EXPECT_EQ(Texts(2, {17, 19}), "n/a|n/a");

  // A second later: rates and losses from the deltas.
  answer.time = kStatisticsNow + 1;
  answer.records[0] = OnLine(3000, 150, 50);
  answer.records[0].clientPacketsLost = 1;
  Refresh(logic, answer);
  EXPECT_EQ(Texts(0, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
            "16.000|50.00|50.00|25.00|7 (40)| 8.000|1.96|1.96|0.66|n/a (60)");
  EXPECT_EQ(view.Row(0)->state, StatisticsRowState::PacketLoss);
  EXPECT_EQ(Texts(1, {5}), "8m");
  answer.time = kStatisticsNow + 200;
  Refresh(logic, answer);
  EXPECT_EQ(Texts(1, {5}), "11m");

  // A reconnect (counters back at 0): "-" for the rates, not a wrapped delta.
  answer.records[0] = OnLine(500, 10, 0);
  Refresh(logic, answer);
  EXPECT_EQ(Texts(0, {6, 7, 11}), "-|-|-");
  // The check boxes: panels hidden, unused shown.
  logic.SetShow({true, false, true, true});
  Refresh(logic, answer);
  EXPECT_EQ(Texts(0, {2}), "(none)");
  EXPECT_EQ(Texts(3, {0, 2, 3, 4, 6}), "(none)");  // a panel too
  logic.SetShow({true, true, true, true});
  Refresh(logic, answer);
  EXPECT_EQ(Texts(3, {2, 3, 4, 6, 20}), "Off-Line|-|-|-|Never seen");
  // A lost answer rests, and asks again a second later.
  logic.OnTimer(CPollCycle::kRestTimer);
  logic.OnTimer(CPollCycle::kAskTimer);
  ASSERT_TRUE(link.Answer(nullptr));
  EXPECT_EQ(logic.GetPhase(), CPollCycle::Phase::Resting);
}

TEST_F(ClientStatisticsLogic, DebugColumnsSortingAndResets) {
  CClientStatisticsLogic debug{link, view, *store, true};
  debug.SetShow({true, true, true, true});
  ClientStatisticsRecord second = OnLine(0, 0, 0);
  second.lastChangeSeconds = kStatisticsNow - 10;
  Answer answer{{OnLine(0, 0, 0), second, ClientStatisticsRecord{}}};
  Refresh(debug, answer);
  EXPECT_EQ(Texts(0, {16, 21, 22, 23, 24, 25}), "12% (40%)|3|4|5|6|7");
  EXPECT_EQ(Texts(1, {3}), "10s");
  // Column 3: shorter time first; a second click reverses.
  debug.OnHeaderClicked(3);
  ASSERT_EQ(view.rows.size(), 4u);
  EXPECT_EQ(view.rows[0].client, 1);
  EXPECT_EQ(view.rows[3].client, 3);  // never connected: last, ties by name
  debug.OnHeaderClicked(3);
  EXPECT_EQ(view.rows[0].client, 3);
  debug.OnHeaderClicked(1);
  EXPECT_EQ(view.rows[0].texts[1], "Desk / Desk LO ");

  // Reset of the selected client: its index, no question.
  debug.OnRowClicked(1);
  EXPECT_EQ(view.selected, 1);
  debug.OnReset();
  EXPECT_EQ(view.question, "");
  EXPECT_EQ(link.sent.back().id, Id(MessageId::ADMIN_CLIENT_STATISTICS_RESET));
  EXPECT_EQ(link.sent.back().payload, (std::vector<std::uint8_t>{1, 0}));
  // The arrow keys move the list's selection: the next refresh keeps the
  // highlighted client and "Reset" resets it. Moving on deselects the old
  // row after or before the new one is selected.
  debug.OnRowSelected(2);
  debug.OnRowDeselected(1);
  Refresh(debug, answer);
  EXPECT_EQ(view.selected, 2);
  debug.OnReset();
  EXPECT_EQ(link.sent.back().payload, (std::vector<std::uint8_t>{2, 0}));
  debug.OnRowDeselected(2);
  debug.OnRowSelected(1);
  EXPECT_EQ(debug.SelectedClient(), 1);
  // A second click clears the selection: all, after the question.
  debug.OnRowClicked(1);
  EXPECT_EQ(view.selected, -1);
  view.yes = false;
  debug.OnReset();
  EXPECT_EQ(view.question,
            "Orun Client Statistics Reset: WARNING: Are you sure you wish to reset the statistics for all clients?");
  EXPECT_EQ(link.Count(MessageId::ADMIN_CLIENT_STATISTICS_RESET), 2) << "the two selected clients' only";
  view.yes = true;
  debug.OnReset();
  EXPECT_EQ(link.sent.back().payload, (std::vector<std::uint8_t>{0xFF, 0xFF}));

  debug.OnLegend();
  EXPECT_TRUE(view.information.starts_with("Client Statistics Legend\nDEC:\tDisconnect Event Count     \nDSCD:"));
  EXPECT_EQ(FormatStatisticsDuration(90061, false), "1d, 1h, 1m");
  EXPECT_EQ(FormatStatisticsDuration(299, true), "4m, 59s");
  EXPECT_EQ(FormatStatisticsDuration(59, true), "59s");

  // Short, odd and random answers: no crash.
  std::mt19937 random(87);
  for (int i = 0; i < 300; ++i) {
    std::vector<std::uint8_t> bytes(random() % 400);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    ConsoleMessage reply{0, 0, bytes};
    (void)debug.StoreStatistics(reply);
  }
}

// --- SIP registrations ---

std::vector<std::uint8_t> Registrations(const std::vector<std::array<const char*, 3>>& entries, int count = -1) {
  std::vector<std::uint8_t> bytes(4 + entries.size() * 188, 0);
  const auto n = static_cast<std::uint16_t>(count < 0 ? entries.size() : count);
  std::memcpy(bytes.data(), &n, 2);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* e = bytes.data() + 4 + i * 188;
    std::memcpy(e, entries[i][0], std::strlen(entries[i][0]));
    std::memcpy(e + 21, entries[i][1], std::strlen(entries[i][1]));
    std::memcpy(e + 72, entries[i][2], std::strlen(entries[i][2]));
    const std::uint32_t seconds = 60 + static_cast<std::uint32_t>(i);
    std::memcpy(e + 184, &seconds, 4);
  }
  return bytes;
}

TEST(SipRegistrationsLogic, FilterOnAndOffTheSecondaryAndAShorterAnswer) {
  tagSystemOptions options{};
  options.primaryServerAddress = 0x0100000A;    // 10.0.0.1
  options.secondaryServerAddress = 0x0200000A;  // 10.0.0.2
  test::CFakeViewLink link;
  test::CFakeSipView view;
  CSipRegistrationsLogic logic{link, view, options};
  const auto full = Registrations({{"own", "own@x", "sip:own@10.0.0.1:5060"},
                                   {"near", "near@x", "sip:near@110.0.0.1:5060"},
                                   {"two", "two@x", "sip:two@10.0.0.2:5070"}});
  const auto answer = [&](const std::vector<std::uint8_t>& bytes) {
    logic.OnTimer(CPollCycle::kRestTimer);
    logic.OnTimer(CPollCycle::kAskTimer);
    ASSERT_TRUE(link.Answer(0, bytes));
  };
  const auto users = [&] {
    std::string out;
    for (const auto& r : view.rows) out += r.user + ",";
    return out;
  };
  answer(full);
  EXPECT_EQ(users(), "near,two,");
  EXPECT_EQ(view.rows[0], (SipRegistrationRow{"near", "near@x", "sip:near@110.0.0.1:5060", "61s"}));
  link.failover = 4;  // the secondary is active
  answer(full);
  EXPECT_EQ(users(), "own,near,");
  logic.SetExternalOnly(false);
  answer(full);
  EXPECT_EQ(users(), "own,near,two,");
  answer(Registrations({{"one", "one@x", "sip:one@1.2.3.4:5060"}}));
  EXPECT_EQ(users(), "one,");
  // A count above the entries sent, and fields filling their whole width.
  const std::string longName(30, 'u');
  answer(Registrations({{longName.c_str(), "a@b", "c"}}, 9));
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.rows[0].user.size(), 21u);
  answer({});
  EXPECT_TRUE(view.rows.empty());
  link.loggedIn = false;
  logic.OnTimer(CPollCycle::kLinkTimer);
  EXPECT_EQ(view.closed, 1);
}

}  // namespace
}  // namespace orun
