// The load harness's measuring parts: marker frames survive a sum of the
// talkers of a group and are read back; latencies and losses are counted.
#include <gtest/gtest.h>

#include <vector>

#include "platform/CpuTimes.h"
#include "tools/load/CLatencyHistogram.h"
#include "tools/load/CLoadMeasure.h"
#include "tools/load/LoadConfiguration.h"
#include "tools/load/LoadShards.h"
#include "tools/load/MarkerFrame.h"

namespace orun {
namespace {

TEST(MarkerFrame, TheMarkersOfAGroupSurviveTheirSum) {
  constexpr std::size_t kBlock = 40;  // 5 ms at 8 kHz: the smallest block
  std::vector<std::int32_t> sum(2 * kBlock, 0);  // a 10 ms frame: two blocks
  std::vector<std::int16_t> frame(sum.size());
  for (int slot = 0; slot < kMarkerSlots; ++slot) {
    WriteMarkerFrame(frame.data(), frame.size(), kBlock, slot, static_cast<std::uint16_t>(100 + slot));
    for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += frame[i];
  }
  std::vector<std::int16_t> mixed(sum.begin(), sum.end());
  std::vector<int> seen(kMarkerSlots, 0);
  const std::uint32_t garbled = ReadMarkerFrame(mixed.data(), mixed.size(), kBlock, [&](int slot, std::uint16_t marker) {
    EXPECT_EQ(marker, 100 + slot);
    ++seen[static_cast<std::size_t>(slot)];
  });
  EXPECT_EQ(garbled, 0u);
  EXPECT_EQ(seen, std::vector<int>(kMarkerSlots, 2)) << "one marker per slot and block";

  mixed[5] = 7;  // a slot whose samples disagree
  EXPECT_EQ(ReadMarkerFrame(mixed.data(), mixed.size(), kBlock, [](int, std::uint16_t) {}), 1u);
}

TEST(LatencyHistogram, GivesMedianAndTail) {
  CLatencyHistogram histogram;
  EXPECT_EQ(histogram.PercentileMs(0.5), 0.0);
  for (int i = 1; i <= 100; ++i) histogram.Add(static_cast<std::uint64_t>(i) * 1000000 - 1);  // just under i ms
  EXPECT_EQ(histogram.Count(), 100u);
  EXPECT_DOUBLE_EQ(histogram.PercentileMs(0.5), 50.0);
  EXPECT_DOUBLE_EQ(histogram.PercentileMs(0.99), 99.0);
  histogram.Add(60ull * 1000000000ull);  // a minute lands in the last step
  EXPECT_DOUBLE_EQ(histogram.PercentileMs(1.0), 2000.0);
}

TEST(LoadMeasure, TimesAndCountsOnlyMarkersSentInTheStretch) {
  CLoadMeasure measure(0, 2);
  measure.Sent(1, 4, 500, 9);  // before the stretch
  measure.Begin(1000);
  measure.Heard(1, 4, 2000);
  EXPECT_EQ(measure.Latency().Count(), 0u) << "sent before the stretch";
  measure.Sent(1, 5, 1000, 9);
  measure.Heard(1, 5, 3000000);
  measure.Heard(1, 6, 3000000);                                   // never sent
  measure.Heard(1, 5 + CLoadMeasure::kSendWindow, 3000000);      // same ring slot, other marker
  measure.Heard(7, 5, 3000000);                                   // no such talker
  measure.EndSending(4000000);
  measure.Sent(0, 1, 4000000, 9);                                 // after the stretch: not expected
  measure.Heard(1, 5, 4500000);                                   // a second listener, while draining
  measure.Finish();
  measure.Heard(1, 5, 5000000);
  EXPECT_EQ(measure.Latency().Count(), 2u);
  EXPECT_EQ(measure.ExpectedCount(), 9u);
  EXPECT_EQ(measure.LostCount(), 7u);
}

TEST(LoadMeasure, ShardsMergeIntoTheFiguresOfAllTheirMarkers) {
  // Two shards of ten stations; shard b hears slowly. The merged median and
  // tail are those of every marker, not an average of the shards'.
  CLoadMeasure a(0, 10);
  CLoadMeasure b(10, 10);
  a.SkippedBlocks(5);  // before the stretch: not counted
  for (CLoadMeasure* measure : {&a, &b}) {
    measure->Begin(0);
    measure->EndSending(1000000000);
  }
  a.SkippedBlocks(3);
  constexpr std::uint64_t kMs = 1000000;
  for (std::uint16_t marker = 1; marker <= 30; ++marker) {
    a.Sent(3, marker, marker * kMs, 9);
    a.Heard(3, marker, marker * kMs + 2 * kMs);  // 2 ms, nine listeners of which one hears
    b.Sent(15, marker, marker * kMs, 1);
    if (marker <= 10) b.Heard(15, marker, marker * kMs + 40 * kMs);  // 40 ms, twenty lost
  }
  b.Sent(3, 99, 5 * kMs, 9);   // not b's station: neither expected nor timed
  b.Heard(3, 1, 50 * kMs);
  a.Dropped();
  b.SkippedBlocks(1);
  b.Proven();
  b.Proven();
  b.StatusAnswered(7 * kMs);

  CLoadMeasure merged(0, 0);
  merged.Merge(a);
  merged.Merge(b);
  EXPECT_EQ(merged.Latency().Count(), 40u);
  EXPECT_DOUBLE_EQ(merged.Latency().PercentileMs(0.5), 2.1);
  EXPECT_DOUBLE_EQ(merged.Latency().PercentileMs(0.99), 40.1);
  EXPECT_EQ(merged.ExpectedCount(), 30u * 9 + 30u);
  EXPECT_EQ(merged.LostCount(), 30u * 8 + 20);
  EXPECT_EQ(merged.DroppedCount(), 1);
  EXPECT_EQ(merged.ProvenCount(), 2);
  EXPECT_EQ(merged.SkippedBlockCount(), 4u);
  EXPECT_EQ(merged.Status().Count(), 1u);
}

TEST(LoadShards, WholeGroupsCoverEveryStationOnce) {
  struct Case {
    int stations, group, threads;
    std::vector<int> firsts;  // where each shard begins
  };
  const Case cases[] = {
      {1000, 10, 6, {0, 170, 340, 510, 680, 840}},
      {50, 10, 8, {0, 10, 20, 30, 40}},  // no more shards than groups
      {25, 10, 2, {0, 20}},              // the short last group stays whole
      {7, 10, 4, {0}},
      {30, 10, 1, {0}},
  };
  for (const Case& c : cases) {
    const std::vector<StationRange> shards = SplitIntoShards(c.stations, c.group, c.threads);
    std::vector<int> firsts;
    int next = 0;
    for (const StationRange& shard : shards) {
      firsts.push_back(shard.first);
      EXPECT_EQ(shard.first, next) << c.stations << "/" << c.threads;
      EXPECT_GT(shard.end, shard.first);
      EXPECT_TRUE(shard.end % c.group == 0 || shard.end == c.stations);
      next = shard.end;
    }
    EXPECT_EQ(next, c.stations);
    EXPECT_EQ(firsts, c.firsts) << c.stations << "/" << c.threads;
  }
  EXPECT_GE(UsableCores(), 1);
}

TEST(LoadConfiguration, GroupsTalkToEachOther) {
  LoadConfigOptions options;
  options.stations = 12;
  options.port = 4000;
  options.audioPort = 4001;
  options.group = 10;
  const std::string text = BuildLoadConfiguration(options);
  EXPECT_NE(text.find("IP_PORT_FOR_PRIMARY_SERVER_AUDIO = 4001\n"), std::string::npos);
  EXPECT_NE(text.find("AUDIO_CODEC = 9\n"), std::string::npos);
  EXPECT_NE(text.find("AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0\n"), std::string::npos);
  EXPECT_NE(text.find("[st0012]\nLABEL_ID = 10012\n"), std::string::npos);
  const auto section = [&](const char* name) {
    const std::size_t from = text.find(std::string("[") + name + "]");
    return text.substr(from, text.find("\n[", from + 1) - from);
  };
  const auto count = [](const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(section("st0001"), "SELECTOR_TALK = "), 9u);
  EXPECT_EQ(count(section("st0001"), "SELECTOR_TALK = st0001"), 0u) << "nobody talks to itself";
  EXPECT_EQ(count(section("st0011"), "SELECTOR_TALK = "), 1u) << "the last group holds two";
  EXPECT_EQ(count(section("st0011"), "SELECTOR_TALK = st0012"), 1u);
  EXPECT_EQ(LoadStationName(999), "st1000");
}

}  // namespace
}  // namespace orun
