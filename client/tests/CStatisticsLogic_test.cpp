// The statistics dialog's figures: rates from the counters' growth, the
// first refresh of each direction empty, and the losses over the last
// second, the minute's window and since login, including a restarted
// counter, a total outage and nothing at all.
#include <gtest/gtest.h>

#include <clocale>

#include "client/CStatisticsLogic.h"

namespace orun {
namespace {

namespace StatisticsId = StatisticsControlId;

struct Rates {
  std::uint32_t a, b, c;
};

// A rate is the counter's growth since the previous refresh, times 8 bits, divided by 1000, and it
// is right-aligned to six characters with three decimals. Receive and send are fed by separate
// calls and keep separate previous counters.
TEST(StatisticsRates, TheFirstRefreshShowsNothingThenEachSecondsGrowthInKilobits) {
  CStatisticsLogic logic;
  logic.SetClientName("Alice");
  logic.UpdateReceiveRates(1000, 2000, 3000);
  logic.UpdateSendRates(500, 600, 700);
  for (int field :
       {StatisticsId::kReceiveBeforeDecoding, StatisticsId::kReceiveAfterResampling, StatisticsId::kSendAfterEncoding})
    EXPECT_EQ(logic.Text(field), "") << field;
  EXPECT_EQ(logic.Text(StatisticsId::kClientName), "Alice");

  // The first counter grows from 1000 to 9000, so 8000 bytes * 8 / 1000 gives 64.000. The second
  // grows by 125 bytes, which gives 1.000 with a leading space, and the third by 32000, which
  // gives 256.000.
  logic.UpdateReceiveRates(9000, 2000 + 125, 3000 + 32000);
  EXPECT_EQ(logic.Text(StatisticsId::kReceiveBeforeDecoding), "64.000");
  EXPECT_EQ(logic.Text(StatisticsId::kReceiveAfterDecoding), " 1.000");
  EXPECT_EQ(logic.Text(StatisticsId::kReceiveAfterResampling), "256.000");
  // The send side keeps its own first refresh.
  EXPECT_EQ(logic.Text(StatisticsId::kSendAfterEncoding), "");
  // Growth of 0, 1 and 8000 bytes: a single byte still shows, as 0.008, and no growth shows as
  // zero, not as an empty field.
  logic.UpdateSendRates(500, 600 + 1, 700 + 8000);
  EXPECT_EQ(logic.Text(StatisticsId::kSendBeforeResampling), " 0.000");
  EXPECT_EQ(logic.Text(StatisticsId::kSendAfterResampling), " 0.008");
  EXPECT_EQ(logic.Text(StatisticsId::kSendAfterEncoding), "64.000");
}

// A previous count of 0 gives no rate, so 0 to 8000 shows 0.000. A counter that falls is taken as
// restarted and its new value counts as the growth: 50000 to 1000 shows 1000 * 8 / 1000 = 8.000,
// where an unsigned subtraction would wrap to a huge number.
TEST(StatisticsRates, ACounterStillZeroOrRestartedGivesNoNegativeRate) {
  const struct {
    const char* name;
    std::uint32_t previous, current;
    const char* shown;
  } cases[] = {
      {"was zero", 0, 8000, " 0.000"},
      {"restarted below", 50000, 1000, " 8.000"},
      {"restarted at zero", 50000, 0, " 0.000"},
      {"grew", 1000, 9000, "64.000"},
  };
  for (const auto& c : cases) {
    CStatisticsLogic logic;
    // Using up the empty first refresh here lets the row's previous value, including 0, be tested
    // as an ordinary counter value.
    logic.UpdateReceiveRates(0, 0, 0);  // the first refresh
    logic.UpdateReceiveRates(c.previous, 0, 0);
    logic.UpdateReceiveRates(c.current, 0, 0);
    EXPECT_EQ(logic.Text(StatisticsId::kReceiveBeforeDecoding), c.shown) << c.name;
  }
}

// Loss is lost / (received + lost) in percent. The second and the minute use growth between
// refreshes, the login figure the raw counters. In the outage row the last refresh adds 0 received
// and 50 lost, so the second is 100.0, the minute 50 / 150 = 33.3 and the login 51 / 251 = 20.3.
// In the restart row the last refresh counts as 100 received and 5 lost, so the minute is 15 /
// 1115 = 1.3.
TEST(StatisticsLoss, LastSecondMinuteAndSinceLoginAsATable) {
  // (received, lost) cumulative counters, one refresh each, and what the
  // three receive fields show after the last one.
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> refreshes;
    const char* second;
    const char* minute;
    const char* login;
  };
  const Case cases[] = {
      {"95 received and 5 lost in the second", {{100, 10}, {195, 15}}, "5.0", "5.0", "7.1"},
      {"a zero previous count gives no delta", {{0, 0}, {95, 5}}, "0.0", "0.0", "5.0"},
      {"nothing received, nothing lost", {{0, 0}, {0, 0}}, "0.0", "0.0", "0.0"},
      {"all lost since login", {{0, 3}, {0, 8}}, "100.0", "100.0", "100.0"},
      {"an outage after traffic", {{100, 1}, {200, 1}, {200, 51}}, "100.0", "33.3", "20.3"},
      {"a counter restart counts its new value", {{1000, 10}, {2000, 20}, {100, 5}}, "4.8", "1.3", "4.8"},
  };
  for (const Case& c : cases) {
    CStatisticsLogic logic;
    for (const auto& [received, lost] : c.refreshes) logic.UpdateReceivePacketLoss(received, lost);
    EXPECT_EQ(logic.Text(StatisticsId::kReceiveLossSecond), c.second) << c.name;
    EXPECT_EQ(logic.Text(StatisticsId::kReceiveLossMinute), c.minute) << c.name;
    EXPECT_EQ(logic.Text(StatisticsId::kReceiveLossLogin), c.login) << c.name;
    // The send side was not fed, so its field stays empty and does not read 0.0.
    EXPECT_EQ(logic.Text(StatisticsId::kSendLossSecond), "") << c.name;
  }
}

TEST(StatisticsLoss, TheMinutesWindowForgetsARefreshSixtyRefreshesLater) {
  CPacketLossWindow window;
  std::uint32_t received = 1000;
  std::uint32_t lost = 0;
  (void)window.Update(received, 1);  // the first counts: no delta
  // The lost count starts at 1 because a previous count of 0 would give no delta. The next refresh
  // then adds 90 received and 10 lost, which is 10 percent.
  lost = 1;
  received += 90;
  lost += 10;
  PacketLossFigures figures = window.Update(received, lost);  // the lossy second
  EXPECT_DOUBLE_EQ(figures.lastSecond, 10.0);
  // These refreshes add 100 received packets and no loss. With the lossy one the window then holds
  // 100 + 59 * 100 = 6000 packets, 10 of them lost.
  for (int refresh = 1; refresh < CPacketLossWindow::kUpdates; ++refresh) {
    received += 100;
    figures = window.Update(received, lost);
    ASSERT_GT(figures.lastMinute, 0.0) << "refresh " << refresh;
  }
  EXPECT_DOUBLE_EQ(figures.lastMinute, 10.0 / 6000.0 * 100.0);
  // One more refresh pushes the lossy one out of the window, so the minute's figure drops to
  // exactly zero.
  received += 100;
  figures = window.Update(received, lost);
  EXPECT_DOUBLE_EQ(figures.lastMinute, 0.0);
  EXPECT_DOUBLE_EQ(figures.lastSecond, 0.0);
}

TEST(StatisticsText, NumbersAreWrittenInTheCLocaleWhateverTheProgramsLocale) {
  // setlocale returns null when the system lacks this locale; the checks then run under the locale
  // already in force. With it, a locale-aware format would write a decimal comma.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(FixedText(64.0, 6, 3), "64.000");
  EXPECT_EQ(FixedText(5.04, 3, 1), "5.0");
  // The width is a minimum: eight characters are written in full, not cut to six.
  EXPECT_EQ(FixedText(1234.5, 6, 3), "1234.500");
  // The locale belongs to the whole process, so it is put back before other tests run.
  if (german != nullptr) std::setlocale(LC_NUMERIC, "C");
  CStatisticsLogic logic;
  PanelStatistics statistics;
  statistics.serverPacketsReceived = 10;
  statistics.serverPacketsLost = 0;
  logic.Refresh(statistics);
  // The server's packet counts feed the send fields. Received grows from 10 to 19 and lost from 0
  // to 1, so the login figure is 1 / 20 = 5.0.
  statistics.serverPacketsReceived = 19;
  statistics.serverPacketsLost = 1;
  logic.Refresh(statistics);
  EXPECT_EQ(logic.Text(StatisticsId::kSendLossSecond), "0.0");  // the previous lost count was 0
  EXPECT_EQ(logic.Text(StatisticsId::kSendLossLogin), "5.0");
  // An id that belongs to no field gives an empty text.
  EXPECT_EQ(logic.Text(4242), "");
}

}  // namespace
}  // namespace orun
