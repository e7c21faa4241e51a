/*
 * Drives the performance statistics on a manual clock: each 100 ms pass records fixed mixer and
 * reception figures and asks for a report, and the tests count the trace lines that come out. The
 * debug filter decides which figures are recorded, so a test sets its filter first, then
 * initialises the statistics and moves time on. Clock and filter belong to the whole process and
 * are put back after each test.
 */
#include "server/audio/CPerformanceStatistics.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "common/log/CDebugFilter.h"
#include "platform/Clock.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Info lines of category 12, any target and identifier, of one subcategory (63: any).
constexpr std::uint32_t PerformanceFilterWord(std::uint32_t subcategory) {
  // The subcategory fills bits 10 to 15, so 63 is its largest value; 64 would carry into the
  // category at bit 16.
  return 2u << 29 | 7u << 26 | 12u << 16 | subcategory << 10 | 1023u;
}

class PerformanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedCount = DebugFilter().GetFilters(m_savedWords);
    SetProcessClock(&m_clock);
    m_start = m_clock.NowMs();
  }
  void TearDown() override {
    // m_clock dies with the fixture, so the process has to let go of it here.
    SetProcessClock(nullptr);
    DebugFilter().SetFilters(m_savedCount, m_savedWords.data(), false);
  }
  void Filter(std::uint32_t word) { DebugFilter().SetFilters(1, &word, false); }
  // Application passes every 100 ms up to untilMs after the start, with the
  // mixer and reception recording while they are enabled; the pass times of
  // the lines that contain part.
  std::vector<std::uint64_t> Run(std::uint64_t untilMs, const char* part) {
    std::vector<std::uint64_t> at;
    // untilMs counts from SetUp and not from this call, so a second Run goes on where the first
    // ended: Run(32000) then Run(62000) makes 320 passes, then 300.
    while (m_clock.NowMs() - m_start < untilMs) {
      m_clock.AdvanceMs(100);
      if (m_statistics.MixerEnabled()) {
        m_statistics.RecordMixerCycle(0, 200000, 1500000, 3, 2, 1);
        m_statistics.RecordMixerSchedule(0, 0);
      }
      if (m_statistics.ReceptionEnabled()) m_statistics.RecordReception(10, 2000);
      // Counting just around the report call leaves out lines traced earlier, and a pass with
      // several matching lines adds its time once.
      const int before = m_capture.Count(part);
      m_statistics.ReportPerformanceStatistics();
      if (m_capture.Count(part) > before) at.push_back(m_clock.NowMs() - m_start);
    }
    return at;
  }

  std::array<std::uint32_t, CDebugFilter::kMaxWords> m_savedWords{};
  int m_savedCount = 0;
  CManualClock m_clock;
  std::uint64_t m_start = 0;
  test::CTraceCapture m_capture;
  CPerformanceStatistics m_statistics;
};

TEST_F(PerformanceTest, TheFirstExpiryOnlyReadsTheFilterThenReportsFollowEveryThirtySeconds) {
  Filter(PerformanceFilterWord(63));
  m_statistics.InitPerformanceStatistics();
  EXPECT_EQ(Run(62000, "Mixer Performance Cycle Low"), (std::vector<std::uint64_t>{31000, 61000}));
  // Run records 200000 and 1500000 for each cycle; the line shows them divided by 1000, as 200 us
  // and 1500 us.
  EXPECT_EQ(m_capture.Count("Mixer Performance Cycle High ... Run Time: 1500 us, Mutex Time: 200 us, Input "
                            "Transfers: 3, Output Mixes: 2, Output Transfers: 1"),
            2);
  // 10 datagrams of 2,000 bytes per 100 ms pass: 3,000 packets and 600,000 bytes in 30 s.
  EXPECT_EQ(m_capture.Count("Audio Receive Packets Cycle High ... Packets Received: 3000, Data Received: 4 mb, "
                            "Packet Rate: 100 /s, Data Rate: 160 kbps/s"),
            2);
  EXPECT_EQ(m_capture.Count("Mixer Scheduling Cycle High"), 0) << "no late cycle";
}

TEST_F(PerformanceTest, EachSubcategoryEnablesItsOwnFigures) {
  Filter(PerformanceFilterWord(CPerformanceStatistics::kReceptionSubcategory));
  m_statistics.InitPerformanceStatistics();
  EXPECT_EQ(Run(32000, "Audio Receive Packets Cycle High").size(), 1u);
  EXPECT_FALSE(m_statistics.MixerEnabled());
  EXPECT_EQ(m_capture.Count("Mixer Performance"), 0);
  // Reception stays enabled until the report due at 61 s, which this second Run takes in.
  Filter(0);
  (void)Run(62000, "");
  EXPECT_FALSE(m_statistics.ReceptionEnabled()) << "a filter change is read at the next report";
}

TEST_F(PerformanceTest, HistoricalHighsAreTracedOnceAfterReportingHasStarted) {
  Filter(PerformanceFilterWord(CPerformanceStatistics::kMixerSubcategory));
  m_statistics.InitPerformanceStatistics();
  m_statistics.RecordMixerCycle(0, 0, 9000000, 1, 1, 1);  // before reporting: its mark is cleared at the start
  (void)Run(31000, "");  // the first expiry reads the filter, the second starts reporting
  EXPECT_EQ(m_capture.Count("Historical High"), 0);
  m_statistics.RecordMixerCycle(0, 0, 12000000, 4, 5, 6);
  m_statistics.RecordMixerSchedule(7, 3);
  m_statistics.ReportPerformanceStatistics();
  EXPECT_EQ(m_capture.Count("Mixer Performance Historical High ... Run Time: 12000 us, Input Transfers: 4, Output "
                            "Mixes: 5, Output Transfers: 6"),
            1);
  EXPECT_EQ(m_capture.Count("Mixer Scheduling Historical High ... Start Deviation: 7 ms, Scheduling Delay: 3 ms,"), 1);
  m_statistics.ReportPerformanceStatistics();
  EXPECT_EQ(m_capture.Count("Historical High"), 2) << "once each";
  // A deviation of 1 ms without delay changes neither figure: the report at 61 s still shows 7 ms
  // and 3 ms, and counts one late cycle.
  m_statistics.RecordMixerSchedule(1, 0);
  (void)Run(61000, "");
  EXPECT_EQ(m_capture.Count("Mixer Scheduling Cycle High ... Start Deviation: 7 ms, Scheduling Delay: 3 ms, Late "
                            "Scheduling: 1 out of "),
            1);
}

}  // namespace
}  // namespace orun
