// The load harness's measuring parts: marker frames survive a sum of the
// talkers of a group and are read back; latencies and losses are counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/CpuTimes.h"
#include "tools/load/CLatencyHistogram.h"
#include "tools/load/CLoadMeasure.h"
#include "tools/load/CStationClock.h"
#include "tools/load/LoadConfiguration.h"
#include "tools/load/LoadShards.h"
#include "tools/load/MarkerFrame.h"
#include "tools/load/MarkerTone.h"
#include "tools/station/StationStream.h"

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

TEST(MarkerTone, EachTalkersBurstIsFoundThroughACompressingCodec) {
  // The talkers of a group summed and sent through Opus at 20 and 5 ms
  // frames, and through G.711 (u-law, A-law) at 8,000 Hz, as a listener
  // hears them: the talkers of odd slots burst once, the others are silent;
  // every burst is found, and nothing else.
  const std::pair<int, std::uint32_t> streams[] = {{10, 48000}, {11, 48000}, {4, 8000}, {5, 8000}};
  for (const auto& [codecNumber, rateHz] : streams) {
    StationStream stream;
    stream.codec = codecNumber;
    stream.rateHz = rateHz;
    const char* error = "";
    const std::unique_ptr<CAudioCodec> codec = MakeStationCodec(stream, error);
    ASSERT_TRUE(codec) << error;
    const std::size_t frameSamples = codec->GetNativeFrameSamples();
    const std::size_t blockSamples = stream.rateHz / 200;
    const std::uint64_t frameMs = codec->GetFrameDuration();
    std::vector<std::int16_t> talker(frameSamples), mixed(frameSamples), decoded(2 * frameSamples);
    std::vector<int> blocksFound(kMarkerSlots, 0);
    for (std::uint64_t ms = 0; ms < kTonePeriodMs; ms += frameMs) {
      std::fill(mixed.begin(), mixed.end(), std::int16_t{0});
      for (int slot = 1; slot < kMarkerSlots; slot += 2) {
        WriteToneFrame(talker.data(), frameSamples, stream.rateHz, slot, ms);
        for (std::size_t i = 0; i < frameSamples; ++i) mixed[i] = static_cast<std::int16_t>(mixed[i] + talker[i]);
      }
      std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
      std::size_t length = sizeof encoded;
      std::size_t samples = 0;
      (void)codec->Encode(mixed.data(), frameSamples, encoded, length);
      ASSERT_GT(length, 0u);
      (void)codec->Decode(encoded, length, decoded.data(), decoded.size() * 2, samples);
      ReadToneFrame(decoded.data(), samples, blockSamples, stream.rateHz,
                    [&](int slot) { ++blocksFound[static_cast<std::size_t>(slot)]; });
    }
    for (int slot = 0; slot < kMarkerSlots; ++slot) {
      if (slot % 2) {
        EXPECT_GE(blocksFound[static_cast<std::size_t>(slot)], 2) << "codec " << codecNumber << " slot " << slot;
        EXPECT_LE(blocksFound[static_cast<std::size_t>(slot)], 5) << "codec " << codecNumber << " slot " << slot;
      } else {
        EXPECT_EQ(blocksFound[static_cast<std::size_t>(slot)], 0) << "codec " << codecNumber << " slot " << slot;
      }
    }
  }
  EXPECT_TRUE(ToneBurstBegins(0));
  EXPECT_TRUE(ToneBurstBegins(kTonePeriodMs));
  EXPECT_FALSE(ToneBurstBegins(20));
  EXPECT_EQ(ToneBurstNumber(0), 1);
  EXPECT_EQ(ToneBurstNumber(kTonePeriodMs + 20), 2);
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
  CLoadMeasure measure(0, 3);
  measure.Sent(1, 4, 500, 9);  // before the stretch
  measure.Begin(1000);
  measure.StatusSent(500);
  measure.StatusAnswered(500, 2000);  // its report went before the stretch
  measure.StatusSent(1000);
  measure.Heard(0, 1, 4, 2000);
  EXPECT_EQ(measure.Latency().Count(), 0u) << "sent before the stretch";
  measure.Sent(1, 5, 1000, 9);
  measure.Heard(0, 1, 5, 3000000);
  measure.Heard(0, 1, 6 + CLoadMeasure::kSendWindow, 3000000);  // same ring slot, never sent
  measure.Heard(0, 7, 5, 3000000);                               // no such talker
  measure.EndSending(4000000);
  measure.Sent(0, 1, 4000000, 9);                                // after the stretch: not expected
  measure.Heard(2, 1, 5, 4500000);                               // a second listener, while draining
  measure.StatusAnswered(1000, 4501000);                         // answered while draining: timed
  measure.StatusSent(4000000);                                   // after the stretch
  measure.StatusAnswered(4000000, 4100000);
  measure.Finish();
  measure.Heard(0, 1, 5, 5000000);
  EXPECT_EQ(measure.Latency().Count(), 2u);
  EXPECT_EQ(measure.ExpectedCount(), 9u);
  EXPECT_EQ(measure.LostCount(), 7u);
  EXPECT_FALSE(measure.Impossible());
  EXPECT_EQ(measure.StatusSentCount(), 1u);
  EXPECT_EQ(measure.Status().Count(), 1u);
  EXPECT_DOUBLE_EQ(measure.Status().PercentileMs(0.5), 4.6);
}

TEST(LoadMeasure, EachListenerCountsEachMarkerOnce) {
  // A 20 ms frame holds its marker in four blocks, and a mixed frame that
  // straddles two of a talker's frames holds both markers: each listener
  // counts each marker once, at the first block it was heard in.
  constexpr std::uint64_t kMs = 1000000;
  CLoadMeasure measure(0, 10);
  measure.Begin(0);
  for (std::uint16_t marker = 1; marker <= 3; ++marker) measure.Sent(4, marker, marker * 20 * kMs, 2);
  const struct {
    int listener;
    std::uint16_t marker;
    std::uint64_t atMs;
  } heard[] = {
      {5, 1, 25}, {5, 1, 25}, {5, 1, 25}, {5, 1, 25},  // one frame, four blocks
      {5, 2, 45}, {5, 1, 45},                          // an older marker after a newer: a repeat
      {6, 1, 30}, {6, 2, 50}, {6, 2, 51}, {6, 3, 70},  // another listener counts apart
      {5, 3, 66},
  };
  for (const auto& h : heard) measure.Heard(h.listener, 4, h.marker, h.atMs * kMs);
  EXPECT_EQ(measure.HeardCount(), 6u);
  EXPECT_EQ(measure.RepeatedCount(), 5u);
  EXPECT_EQ(measure.LostCount(), 0u);
  EXPECT_DOUBLE_EQ(measure.Latency().PercentileMs(1.0), 10.1) << "timed at the first block heard";
  EXPECT_FALSE(measure.Impossible());

  // Markers count up and wrap: the first after the wrap is new, not a repeat.
  CLoadMeasure wrap(0, 2);
  wrap.Begin(0);
  wrap.Sent(0, kMaxMarker, kMs, 1);
  wrap.Sent(0, 1, 2 * kMs, 1);
  wrap.Heard(1, 0, kMaxMarker, 3 * kMs);
  wrap.Heard(1, 0, 1, 4 * kMs);
  EXPECT_EQ(wrap.HeardCount(), 2u);
  EXPECT_EQ(wrap.RepeatedCount(), 0u);
}

TEST(LoadMeasure, ToneBurstsAreTakenForTheLatestSentAndCountOncePerListener) {
  constexpr std::uint64_t kMs = 1000000;
  CLoadMeasure measure(0, 10);
  measure.Begin(0);
  measure.HeardTone(2, 1, 5 * kMs);  // nothing sent yet
  measure.Sent(1, 1, 10 * kMs, 2);
  for (const std::uint64_t ms : {40, 45, 50}) measure.HeardTone(2, 1, ms * kMs);  // one burst, three blocks
  measure.Sent(1, 2, 250 * kMs, 2);
  measure.HeardTone(3, 1, 249 * kMs);  // read after burst 2 left, heard before: burst 1
  measure.HeardTone(2, 1, 262 * kMs);
  measure.Sent(1, 3, 490 * kMs, 2);    // lost for both
  EXPECT_EQ(measure.HeardCount(), 3u);
  EXPECT_EQ(measure.ExpectedCount(), 6u);
  EXPECT_EQ(measure.LostCount(), 3u);
  EXPECT_EQ(measure.RepeatedCount(), 0u) << "a burst's further blocks are no repeats";
  EXPECT_DOUBLE_EQ(measure.Latency().PercentileMs(0.0), 12.1);
  EXPECT_DOUBLE_EQ(measure.Latency().PercentileMs(1.0), 239.1);
}

TEST(LoadMeasure, MoreHeardThanSentVoidsTheRun) {
  // Two listeners heard a marker that was sent for one.
  CLoadMeasure measure(0, 3);
  measure.Begin(0);
  measure.Sent(0, 1, 10, 1);
  measure.Heard(1, 0, 1, 20);
  EXPECT_FALSE(measure.Impossible());
  measure.Heard(2, 0, 1, 30);
  EXPECT_TRUE(measure.Impossible());
  EXPECT_EQ(measure.LostCount(), 0u);
  CLoadMeasure merged(0, 0);
  merged.Merge(measure);
  EXPECT_TRUE(merged.Impossible()) << "the merged figures keep the fault";
}

TEST(LoadMeasure, ShardsMergeIntoTheFiguresOfAllTheirMarkers) {
  // Two shards of ten stations; shard b hears slowly. The merged median and
  // tail are those of every marker, not an average of the shards'.
  CLoadMeasure a(0, 10);
  CLoadMeasure b(10, 10);
  a.SkippedFrames(5);  // before the stretch: not counted
  for (CLoadMeasure* measure : {&a, &b}) {
    measure->Begin(0);
    measure->EndSending(1000000000);
  }
  a.SkippedFrames(3);
  constexpr std::uint64_t kMs = 1000000;
  for (std::uint16_t marker = 1; marker <= 30; ++marker) {
    a.Sent(3, marker, marker * kMs, 9);
    a.Heard(4, 3, marker, marker * kMs + 2 * kMs);  // 2 ms, nine listeners of which one hears
    b.Sent(15, marker, marker * kMs, 1);
    if (marker <= 10) b.Heard(16, 15, marker, marker * kMs + 40 * kMs);  // 40 ms, twenty lost
  }
  b.Sent(3, 99, 5 * kMs, 9);   // not b's station: neither expected nor timed
  b.Heard(16, 3, 1, 50 * kMs);
  a.Dropped();
  b.SkippedFrames(1);
  b.Proven();
  b.Proven();
  b.StatusSent(3 * kMs);
  b.StatusAnswered(3 * kMs, 10 * kMs);
  b.StatusSent(4 * kMs);  // not answered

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
  EXPECT_EQ(merged.SkippedFrameCount(), 4u);
  EXPECT_EQ(merged.Status().Count(), 1u);
  EXPECT_DOUBLE_EQ(merged.Status().PercentileMs(0.5), 7.1);
  EXPECT_EQ(merged.StatusSentCount(), 2u);
}

TEST(StationClock, EachStationKeepsItsOwnPhaseAndRate) {
  constexpr std::uint64_t kPeriod = 20000000;  // 20 ms
  // Phases and clock errors spread over their whole range, within bounds.
  std::vector<std::uint64_t> phases;
  int slow = 0;
  int fast = 0;
  for (int station = 0; station < 1000; ++station) {
    const std::uint64_t phase = StationPhaseNs(station, kPeriod);
    const int ppm = StationClockPpm(station, 100);
    ASSERT_LT(phase, kPeriod);
    ASSERT_LE(std::abs(ppm), 100);
    phases.push_back(phase / (kPeriod / 10));
    slow += ppm < -50 ? 1 : 0;
    fast += ppm > 50 ? 1 : 0;
  }
  for (std::uint64_t tenth = 0; tenth < 10; ++tenth)
    EXPECT_GT(std::count(phases.begin(), phases.end(), tenth), 50) << "tenth " << tenth << " of the period";
  EXPECT_GT(slow, 150);
  EXPECT_GT(fast, 150);
  EXPECT_EQ(StationClockPpm(7, 0), 0);

  struct Case {
    int ppm;
    std::uint64_t frameAt100k;  // frame 100,000 (2,000 s) is due this long after the first
  };
  for (const Case c : {Case{0, 2000000000000ull}, Case{100, 2000200000000ull}, Case{-100, 1999800000000ull}}) {
    CStationClock clock;
    EXPECT_EQ(clock.TakeDue(5), 0u) << "not started";
    clock.Start(1000, 300, kPeriod, c.ppm);
    EXPECT_EQ(clock.FrameNs(100000) - clock.FrameNs(0), c.frameAt100k);
    EXPECT_EQ(clock.TakeDue(1299), 0u);
    EXPECT_EQ(clock.TakeDue(1300), 1u) << "the first frame at its phase";
    EXPECT_EQ(clock.TakeDue(1300), 0u) << "taken once";
    // Late by a second and a half: every frame due since is taken, once.
    const std::uint64_t late = clock.FrameNs(75) + 1;
    EXPECT_EQ(clock.TakeDue(late), 75u);
    EXPECT_EQ(clock.TakeDue(clock.FrameNs(100000) - 1), 99999u - 75u);
    EXPECT_EQ(clock.TakeDue(clock.FrameNs(100000)), 1u);
  }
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

// Listeners follow each group's talkers: every talker talks to them, they to nobody.
TEST(LoadConfiguration, AGroupsListenersHearItsTalkersAndTalkToNobody) {
  LoadConfigOptions options;
  options.stations = 14;
  options.port = 4000;
  options.audioPort = 4001;
  options.group = 4;
  options.listeners = 3;
  const std::string text = BuildLoadConfiguration(options);
  const auto section = [&](const std::string& name) {
    const std::size_t from = text.find("[" + name + "]");
    return text.substr(from, text.find("\n[", from + 1) - from);
  };
  for (int talker : {0, 3, 7, 10}) {
    const std::string keys = section(LoadStationName(talker)) + "\n";
    const int first = talker / 7 * 7;
    for (int other = first; other < first + 7; ++other)
      EXPECT_EQ(keys.find("SELECTOR_TALK = " + LoadStationName(other) + "\n") != std::string::npos, other != talker)
          << LoadStationName(talker) << " to " << LoadStationName(other);
  }
  for (int listener : {4, 6, 11, 13}) EXPECT_EQ(section(LoadStationName(listener)).find("SELECTOR_TALK"), std::string::npos);
  EXPECT_TRUE(options.Talks(3));
  EXPECT_FALSE(options.Talks(4));
  EXPECT_EQ(options.BlockOf(13), 7);
}

// SIP labels follow the stations: softphones, then PCMU trunks in pairs.
TEST(LoadConfiguration, SipLabelsFollowTheStations) {
  LoadConfigOptions options;
  options.stations = 2;
  options.port = 4000;
  options.audioPort = 4001;
  options.sipPort = 5070;
  options.sipDevices = 3;
  options.sipTrunks = 3;
  options.webPort = 8080;
  options.rtpPortBase = 12000;
  const std::string text = BuildLoadConfiguration(options);
  for (const char* line : {"IP_PORT_FOR_PRIMARY_SERVER_SIP = 5070\n", "SIP_DOMAIN_AUTHENTICATION = OFF\n",
                           "IP_PORT_FOR_WEB_SERVER_HTTP = 8080\n", "IP_PORT_FOR_RTP_AUDIO_BASE = 12000\n", "SYSTEM_ADMINISTRATOR_LOGIN_NAME = \"admin\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find("[sp0001]\nLABEL_ID = 10003\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 2\n"
                      "LABEL_TYPE = SIP_SOFTPHONE\n"),
            std::string::npos);
  EXPECT_NE(text.find("[tr0001]\nLABEL_ID = 10006\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 5\n"
                      "LABEL_TYPE = SIP_DIRECT_IP_TRUNK\n"),
            std::string::npos);
  const auto section = [&](const char* name) {
    const std::size_t from = text.find(std::string("[") + name + "]");
    return text.substr(from, text.find("\n[", from + 1) - from);
  };
  EXPECT_EQ(section("sp0003").find("SELECTOR_TALK"), std::string::npos) << "a softphone only registers";
  EXPECT_NE(section("tr0001").find("AUDIO_CODEC = 4\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000\nFORCED_LISTEN = tr0002"),
            std::string::npos);
  EXPECT_NE(section("tr0002").find("FORCED_LISTEN = tr0001"), std::string::npos);
  EXPECT_EQ(section("tr0003").find("FORCED_LISTEN"), std::string::npos) << "an odd trunk has no partner";
  EXPECT_EQ(LoadSipTrunkName(199), "tr0200");
}

}  // namespace
}  // namespace orun
