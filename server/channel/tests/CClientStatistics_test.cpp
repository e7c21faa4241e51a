/*
 * Feeds the statistics table with connects, counters and status reports for a client index, and
 * reads the outcome back as a copied record. Times are plain second counts passed in by the tests,
 * so no clock is involved. The resets differ in depth: Reset and ResetAll start the lost counts
 * again from a baseline, while ResetAllStatistics leaves a record of zeros.
 */
#include "server/channel/CClientStatistics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/net/ClientServerMessages.h"
#include "tests/support/PackedValue.h"

namespace orun {
namespace {

ClientStatisticsRecord Record(const CClientStatistics& s, int index) {
  ClientStatisticsRecord r{};
  // EXPECT and not ASSERT, because an ASSERT can stand only in a function that returns void.
  EXPECT_TRUE(s.Copy(index, r));
  return r;
}

// The first connect at 1000 has no disconnect before it, so nothing is added. The second adds 1590
// - 1500 = 90 seconds.
TEST(ClientStatistics, ReconnectAddsTheTimeAwayAndAFirstConnectNothing) {
  CClientStatistics s;
  s.RecordClientConnect(7, 1000);
  EXPECT_EQ(test::Value(Record(s, 7).disconnectedSeconds), 0u);
  EXPECT_EQ(Record(s, 7).flags & CClientStatistics::kConnected, CClientStatistics::kConnected);
  s.RecordClientDisconnect(7, 1500);
  EXPECT_EQ(Record(s, 7).flags & CClientStatistics::kConnected, 0);
  EXPECT_EQ(test::Value(Record(s, 7).disconnectCount), 1u);
  s.RecordClientConnect(7, 1590);
  const ClientStatisticsRecord r = Record(s, 7);
  EXPECT_EQ(test::Value(r.disconnectedSeconds), 90u);
  EXPECT_EQ(test::Value(r.lastChangeSeconds), 1590);
}

TEST(ClientStatistics, ResetsTakeBaselinesSoLostCountsStartAgainFromZero) {
  CClientStatistics s;
  s.SetServerPacketCounts(3, 500, 40);
  s.SetClientReportedPackets(3, 400, 25);
  s.Reset(3);
  s.SetServerPacketCounts(3, 510, 40);
  s.SetClientReportedPackets(3, 410, 25);
  EXPECT_EQ(test::Value(Record(s, 3).serverPacketsLost), 0u);
  EXPECT_EQ(test::Value(Record(s, 3).clientPacketsLost), 0u);
  s.SetServerPacketCounts(3, 520, 43);
  // The reset took the 40 as its baseline, so a raw 43 reads as 43 - 40 = 3.
  EXPECT_EQ(test::Value(Record(s, 3).serverPacketsLost), 3u);
  s.ResetAll();  // second reset: the baseline becomes the raw 43
  s.SetServerPacketCounts(3, 530, 43);
  s.SetClientReportedPackets(3, 420, 25);
  // A baseline taken from the 3 shown before the reset would give 43 - 3 = 40 here.
  EXPECT_EQ(test::Value(Record(s, 3).serverPacketsLost), 0u);
  EXPECT_EQ(test::Value(Record(s, 3).clientPacketsLost), 0u);
  s.SetClientReportedPackets(3, 420, 30);
  EXPECT_EQ(test::Value(Record(s, 3).clientPacketsLost), 5u);
  // A count that falls below its baseline (the peer restarted) reads 0.
  s.SetServerPacketCounts(3, 1, 2);
  // Plain unsigned subtraction, 2 - 43, would wrap to a huge loss.
  EXPECT_EQ(test::Value(Record(s, 3).serverPacketsLost), 0u);
}

TEST(ClientStatistics, ResetKeepsIdentityFlagsTimesAndBatteryAndClearsCounters) {
  CClientStatistics s;
  s.RecordClientConnect(9, 100);
  s.SetClientIdentity(9, 0x0100007f, 0x03000040);
  StatusReportPayload report{};
  report.packetsReceived = 11;
  report.bytesSent = 99;
  report.systemLoadPercent = 255;
  report.processLoadPercent = 255;
  report.peakArrivalDeviationMs = 0xFFFF;  // a 16-byte report, filled out by the handler
  report.jitterBufferMs = 60;
  report.batteryLevel = 80;
  report.batteryState = 1;
  s.SetStatusReport(9, report);
  EXPECT_EQ(test::Value(Record(s, 9).processorLoad), 255);
  EXPECT_EQ(test::Value(Record(s, 9).clientPeakDeviationMs), 0xFFFF);
  s.SetReceiveFigures(9, 4, 12, 40);
  s.SetReceiveFill(9, 1000);
  s.SetSendFill(9, -3);
  s.AddClippedSamples(9, 250);
  s.AddClippedSamples(9, 10);
  ClientStatisticsRecord r = Record(s, 9);
  // The fill counts are clamped to what a byte holds: 1000 reads 255, and -3 below reads 0. The
  // clipped samples are not: 250 + 10 = 260 reads 260 - 256 = 4.
  EXPECT_EQ(test::Value(r.receiveFillBlocks), 255);
  EXPECT_EQ(test::Value(r.sendFillBlocks), 0);
  EXPECT_EQ(test::Value(r.clippedSamples), 4);  // the byte wraps
  s.Reset(9);
  r = Record(s, 9);
  EXPECT_EQ(test::Value(r.flags), CClientStatistics::kConnected);
  EXPECT_EQ(test::Value(r.lastChangeSeconds), 100);
  EXPECT_EQ(test::Value(r.addressNet), 0x0100007fu);
  EXPECT_EQ(test::Value(r.packedVersion), 0x03000040u);
  // Battery and load stay although they came in the same status report as the packet and byte
  // counts, which are cleared.
  EXPECT_EQ(test::Value(r.batteryLevel), 80);
  EXPECT_EQ(test::Value(r.processorLoad), 255);
  EXPECT_EQ(test::Value(r.clientPacketsReceived), 0u);
  EXPECT_EQ(test::Value(r.clientBytesSent), 0u);
  EXPECT_EQ(test::Value(r.receiveUnderruns), 0);
  EXPECT_EQ(test::Value(r.jitterBufferMs), 0);
  EXPECT_EQ(test::Value(r.clientJitterBufferMs), 0);
  EXPECT_EQ(test::Value(r.clippedSamples), 0);
  const std::uint8_t zeros[8] = {};
  EXPECT_EQ(std::memcmp(r.spare, zeros, sizeof zeros), 0);
  s.ResetAllStatistics();
  r = Record(s, 9);
  const ClientStatisticsRecord empty{};
  // Comparing whole records byte by byte also covers the flags, times and identity that Reset had
  // kept.
  EXPECT_EQ(std::memcmp(&r, &empty, sizeof r), 0);
}

TEST(ClientStatistics, IndicesOutsideTheTableAreIgnored) {
  CClientStatistics s;
  ClientStatisticsRecord r{};
  // The indices on both edges are tried, -1 and kClients, the first past the end. The setters
  // report nothing, so the test is that they return and that Copy refuses.
  for (int bad : {-1, CClientStatistics::kClients, 40000}) {
    s.RecordClientConnect(bad, 5);
    s.SetServerPacketCounts(bad, 1, 1);
    s.Reset(bad);
    EXPECT_FALSE(s.Copy(bad, r));
  }
}

}  // namespace
}  // namespace orun
