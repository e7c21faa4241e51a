// The audio path's periodic report: its lines fit an activity line, the
// cycle count alone never makes a line, and a running report writes while
// counters move and is quiet while they do not.
#include "server/audio/CAudioActivityReport.h"

#include <gtest/gtest.h>

#include "common/log/ActivityLog.h"
#include "platform/Clock.h"
#include "server/channel/AudioPathCounters.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

TEST(CAudioActivityReport, LinesFitAnActivityLineEvenWithHugeCounts) {
  AudioActivitySnapshot s;
  const std::uint64_t huge = 18446744073709551615ull;
  s.datagramsIn = s.datagramsOut = s.badLength = s.unknownClient = s.notConnected = s.otherSender = s.queueFull = huge;
  s.crcErrors = s.sendWouldBlock = s.sendFailed = s.poolEmpty = s.receiveRingDrops = s.sendRingDrops = huge;
  s.underruns = s.packetsLost = s.beforeFirstPacket = s.cycles = s.lateCycles = s.skippedCycles = s.clippedSamples = huge;
  s.sendTicks = s.skippedSendTicks = s.sendBacklogFrames = s.encodedFrames = s.sharedFrames = huge;
  s.largestLatenessMs = 4294967295u;
  for (const std::string& line : CAudioActivityReport::FormatLines(s)) {
    EXPECT_LT(line.size(), kActivityLineChars) << line;
    EXPECT_EQ(line.substr(0, 6), "Audio ");
  }
  AudioActivitySnapshot a, b;
  b.cycles = 1000;
  EXPECT_TRUE(a.SameActivityAs(b)) << "cycles move on while idle";
  b.crcErrors = 1;
  EXPECT_FALSE(a.SameActivityAs(b));
}

TEST(CAudioActivityReport, ARunningReportWritesOnlyWhileCountersMove) {
  test::CTraceCapture trace;
  CAudioActivityReport report;
  report.Configure(nullptr, nullptr, 10);
  ASSERT_TRUE(report.Start());
  SleepMs(100);
  EXPECT_EQ(trace.Count("Audio path:"), 0) << "nothing moved";
  AudioPathCounters::Add(AudioPathStatistics().crcErrors, 3);
  // The report writes its four lines one after another: wait for the last.
  for (int i = 0; i < 20000 && trace.Count("Audio send:") == 0; ++i) SleepMs(1);
  ASSERT_EQ(trace.Count("Audio path:"), 1);
  EXPECT_EQ(trace.Count("Audio buffers:"), 1);
  EXPECT_EQ(trace.Count("Audio mixer:"), 1);
  EXPECT_EQ(trace.Count("Audio send:"), 1);
  SleepMs(100);
  EXPECT_EQ(trace.Count("Audio path:"), 1) << "one report per change";
  report.Stop();
}

}  // namespace
}  // namespace orun
