/*
 * Checks the audio mixer and its level meters by running mix cycles directly, one call at a time.
 * In the mixer tests a talker's samples go into its receive ring, a listener's mix set names the
 * talker, a cycle runs, and the block is read back from the listener's send ring. Blocks usually
 * hold one repeated value, so a single expected number shows the arithmetic applied to every
 * sample. Sessions, mixer and meters are new for each test, but the client statistics belong to
 * the process, so clip counts there are compared with a reading taken beforehand.
 */
#include "server/audio/CAudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "server/audio/CClientLevelMeters.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/channel/CClientStatistics.h"

namespace orun {
namespace {

using test::CSessionWorld;

constexpr int kMixerBlock = 40;  // 8,000 Hz / 200
constexpr int kTalkerA = 1;
constexpr int kTalkerB = 2;
constexpr int kListener = 5;

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() {
    for (int c : {kTalkerA, kTalkerB, kListener, 6, 7, 8}) test::AudioSession(m_world, c);
  }
  // The result of Find is used unchecked, so c must be a client set up by the constructor or by
  // the test itself.
  CClientSession& Session(int c) { return *m_world.sessions.Find(c); }
  // samples of value into the talker's receive ring, which then plays.
  void Talk(int talker, std::int16_t value, int samples = kMixerBlock) {
    std::vector<std::int16_t> block(static_cast<std::size_t>(samples), value);
    CPacketRingBuffer& ring = *Session(talker).Audio().ReceiveRing();
    ring.Write(block.data(), static_cast<std::uint32_t>(samples * 2));
    // Writing alone leaves the output stopped, and the mixer passes over a stopped ring. A ring
    // that ran dry in an earlier cycle has stopped too, so each call starts it again.
    ring.StartOutput();
  }
  // The gain is written on each call, so a call without one also replaces a gain set earlier for
  // this pair.
  void Hear(int listener, int talker, std::int8_t gain = kNoSelectorGain) {
    Session(listener).MixerMixSet().SetBit(static_cast<std::uint16_t>(talker));
    Session(listener).SetMixerGain(talker, gain);
  }
  std::vector<std::int16_t> Heard(int listener) {
    std::vector<std::int16_t> block(kMixerBlock);
    // Goes in as the bytes wanted and comes back as the bytes read, so an empty ring gives an
    // empty vector. Reading consumes: a second call sees the next block.
    std::uint32_t bytes = kMixerBlock * 2;
    Session(listener).Audio().SendRing()->Read(block.data(), bytes);
    block.resize(bytes / 2);
    return block;
  }
  // A hand-over (what data processing does after any change), then a cycle.
  MixCycleResult Cycle() {
    test::HandOverToMixer(m_world);
    return m_mixer.RunCycle(m_world.sessions, &m_meters);
  }

  CSessionWorld m_world;
  CAudioMixer m_mixer{kMixerBlock};
  CClientLevelMeters m_meters;
};

TEST(CAudioMixerBlock, IsFiveMillisecondsAtTheSystemRate) {
  EXPECT_EQ(CAudioMixer(8000 / 200).BlockSamples(), 40);
  EXPECT_EQ(CAudioMixer(48000 / 200).BlockSamples(), 240);
  // An unusable block size, here 480 or 0 samples, still constructs a mixer; IsUsable is what
  // reports it.
  EXPECT_FALSE(CAudioMixer(96000 / 200).IsUsable());
  EXPECT_FALSE(CAudioMixer(0).IsUsable());
}

TEST_F(MixerTest, SumsShiftsAndClipsOnce) {
  struct Case {
    const char* name;
    std::int16_t a;
    int samplesA;
    std::int16_t b;  // 0: B is silent (not in the ring at all)
    std::int8_t inputShiftA;
    // A shift added to the input shift, except that -4 adds nothing. Input shift 1 with gain 2
    // gives 1000 << 3 = 8000; gain -3 alone gives 1000 >> 3 = 125.
    std::int8_t gainA;
    // Applied after the addition: (1000 + 2000) >> 1 = 1500.
    std::int8_t outputShift;
    std::int16_t first;  // first and last sample heard
    // Differs from the first only in the half block row: A fills samples 0 to 19, so the block
    // starts at 1000 + 2000 and ends with B's 2000 alone.
    std::int16_t last;
    // Counted per output sample, not per talker: 32767 + 32767 = 65534 is over the limit in each
    // of the 40 samples, which makes 40.
    std::uint32_t clipped;
  } cases[] = {
      {"one talker", 1000, kMixerBlock, 0, 0, -4, 0, 1000, 1000, 0},
      {"two talkers add", 1000, kMixerBlock, 2000, 0, -4, 0, 3000, 3000, 0},
      {"input shift doubles", 1000, kMixerBlock, 0, 1, -4, 0, 2000, 2000, 0},
      {"gain -4 leaves the input shift alone", 1000, kMixerBlock, 0, 1, -4, 0, 2000, 2000, 0},
      {"gain -3 divides by 8", 1000, kMixerBlock, 0, 0, -3, 0, 125, 125, 0},
      {"gain adds to the input shift", 1000, kMixerBlock, 0, 1, 2, 0, 8000, 8000, 0},
      {"negative samples shift arithmetically", -1000, kMixerBlock, 0, 0, -3, 0, -125, -125, 0},
      {"output shift applies to the sum", 1000, kMixerBlock, 2000, 0, -4, -1, 1500, 1500, 0},
      {"two full-scale talkers clip", 32767, kMixerBlock, 32767, 0, -4, 0, 32767, 32767, kMixerBlock},
      {"and clip negative", -32768, kMixerBlock, -32768, 0, -4, 0, -32768, -32768, kMixerBlock},
      {"a half block adds only what arrived", 1000, kMixerBlock / 2, 2000, 0, -4, 0, 3000, 2000, 0},
  };
  // The rows share one mixer, whose count is never reset here: it goes from 0 to 40 to 80 over the
  // two clipping rows and stays at 80 in the last.
  std::uint32_t clipTotal = 0;
  ClientStatisticsRecord before{};
  ASSERT_TRUE(ProcessClientStatistics().Copy(kListener, before));
  const std::uint32_t clipsBefore = before.clippedSamples;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The sessions are shared by the rows as well, so B's bit from an earlier row must go before a
    // row in which B is silent.
    Session(kListener).MixerMixSet().SetAll(false);
    Session(kTalkerA).InputShift() = c.inputShiftA;
    Session(kListener).OutputShift() = c.outputShift;
    Hear(kListener, kTalkerA, c.gainA);
    Talk(kTalkerA, c.a, c.samplesA);
    if (c.b != 0) {
      Hear(kListener, kTalkerB);
      Talk(kTalkerB, c.b);
    }
    const MixCycleResult result = Cycle();
    const std::vector<std::int16_t> heard = Heard(kListener);
    // A full block is due even when a talker delivered half of one. Stopping here also keeps
    // front() and back() from being called on an empty vector.
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(kMixerBlock));
    EXPECT_EQ(heard.front(), c.first);
    EXPECT_EQ(heard.back(), c.last);
    EXPECT_EQ(result.clippedSamples, c.clipped);
    clipTotal += c.clipped;
    EXPECT_EQ(m_mixer.ClipCount(kListener), clipTotal) << "each clipped sample counts once for the listener";
    ClientStatisticsRecord record{};
    ASSERT_TRUE(ProcessClientStatistics().Copy(kListener, record));
    // The statistics field is compared in 8 bits, so the sum is cut the same way: 250 before plus
    // 40 new is 290, which reads as 34.
    EXPECT_EQ(record.clippedSamples, static_cast<std::uint8_t>(clipTotal + clipsBefore)) << "and in its statistics";
  }
}

TEST_F(MixerTest, AListenerWithNothingToHearGetsNoBlockAndItsRingPlaysOut) {
  Hear(kListener, kTalkerA);
  Talk(kTalkerA, 500);
  Cycle();
  CPacketRingBuffer& out = *Session(kListener).Audio().SendRing();
  EXPECT_FALSE(out.IsOutputStopped());
  // The talker has gone quiet (its ring ran dry and stopped); nothing is mixed.
  const MixCycleResult result = Cycle();
  EXPECT_EQ(result.outputTransfers, 0u);
  EXPECT_EQ(Heard(kListener).size(), static_cast<std::size_t>(kMixerBlock)) << "the block already written still plays";
  EXPECT_TRUE(Heard(kListener).empty());
  EXPECT_TRUE(out.IsOutputStopped());
}

TEST_F(MixerTest, ATalkerStillBufferingIsNotHeard) {
  Hear(kListener, kTalkerA);
  std::vector<std::int16_t> block(kMixerBlock, 700);
  // Written directly because Talk would start the output. A whole block is there, so only the
  // stopped output keeps it out of the mix.
  Session(kTalkerA).Audio().ReceiveRing()->Write(block.data(), kMixerBlock * 2);  // output still stopped
  EXPECT_EQ(Cycle().inputTransfers, 0u);
  EXPECT_TRUE(Heard(kListener).empty());
}

TEST_F(MixerTest, ListenersWithTheSameMixShareOneSum) {
  for (int listener : {kListener, 6, 7}) Hear(listener, kTalkerA);
  Hear(8, kTalkerA, 1);  // a selector gain of its own
  Talk(kTalkerA, 300);
  const MixCycleResult result = Cycle();
  EXPECT_EQ(result.outputTransfers, 4u);
  // Clients 5, 6 and 7 have the same talker at the same gain and need one sum; client 8's gain of
  // 1 needs a second, 300 << 1 = 600.
  EXPECT_EQ(result.distinctMixes, 2u);
  for (int listener : {kListener, 6, 7})
    EXPECT_EQ(Heard(listener), std::vector<std::int16_t>(kMixerBlock, 300)) << listener;
  EXPECT_EQ(Heard(8), std::vector<std::int16_t>(kMixerBlock, 600));
}

// Listeners whose sender has stalled: a full send ring, whether the mix was
// its own (made in place) or shared, drops the new blocks and counts them
// and keeps what it holds; the listeners beside them in the walk hear every block.
TEST_F(MixerTest, AFullSendRingDropsAndCountsWhileOthersStillHear) {
  // Gains of none, 1 and 2 multiply by 1, 2 and 4. Clients 5 and 6 each have a mix of their own, 7
  // and 8 share one. Only 6 and 8 are read during the loop, so the rings of 5 and 7 fill up.
  Hear(kListener, kTalkerA);
  Hear(6, kTalkerA, 1);
  for (int listener : {7, 8}) Hear(listener, kTalkerA, 2);
  // A ring leaves one byte free.
  const auto held = static_cast<int>((Session(kListener).Audio().SendRing()->GetUsableSize() - 1) / (kMixerBlock * 2));
  constexpr int kDropped = 3;
  for (int n = 1; n <= held + kDropped; ++n) {
    // The sample value is the cycle's number, so the blocks read later show which cycles were
    // kept.
    Talk(kTalkerA, static_cast<std::int16_t>(n));
    Cycle();
    ASSERT_EQ(Heard(6), std::vector<std::int16_t>(kMixerBlock, static_cast<std::int16_t>(2 * n))) << "cycle " << n;
    ASSERT_EQ(Heard(8), std::vector<std::int16_t>(kMixerBlock, static_cast<std::int16_t>(4 * n))) << "cycle " << n;
  }
  // The second number is the factor heard, not the selector gain: client 7's gain of 2 is a shift,
  // hence 4.
  for (const auto& [listener, gain] : {std::pair{kListener, 1}, std::pair{7, 4}}) {
    SCOPED_TRACE(listener);
    EXPECT_EQ(Session(listener).Audio().SendRing()->GetDroppedCount(), static_cast<std::uint32_t>(kDropped));
    // Finding blocks 1 to held in order shows that the newest were dropped and nothing older was
    // overwritten.
    for (int n = 1; n <= held; ++n)
      ASSERT_EQ(Heard(listener), std::vector<std::int16_t>(kMixerBlock, static_cast<std::int16_t>(gain * n)));
    EXPECT_TRUE(Heard(listener).empty());
  }
}

TEST_F(MixerTest, OnlyAudioActiveListenersAreMixedFor) {
  Hear(kListener, kTalkerA);
  Talk(kTalkerA, 300);
  // The mix set and the playing talker stay in place, so inactivity alone must account for the
  // missing block.
  Session(kListener).OnDeactivated();
  EXPECT_EQ(Cycle().outputTransfers, 0u);
}

// The mixer reads rings and activity from a table the sessions keep: each
// change between two cycles must show in the second.
TEST_F(MixerTest, ChangesOfTheSessionsBetweenCyclesAreMixedRight) {
  constexpr int kNewcomer = 9;
  Hear(kListener, kTalkerA);
  struct Step {
    const char* name;
    std::function<void()> change;
    int listener;
    std::vector<std::int16_t> heard;
  };
  const std::vector<std::int16_t> once(kMixerBlock, 300), twice(kMixerBlock, 600), nothing;
  const Step steps[] = {
      {"as set up", [] {}, kListener, once},
      {"the listener leaves", [this] { Session(kListener).OnDeactivated(); }, kListener, nothing},
      {"the listener comes back", [this] { Session(kListener).OnActivated(); }, kListener, once},
      {"its gain for the talker rises", [this] { Hear(kListener, kTalkerA, 1); }, kListener, twice},
      {"the talker logs out", [this] { Session(kTalkerA).OnLogout(); }, kListener, nothing},
      {"the talker logs in again", [this] { Session(kTalkerA).OnLogin(); }, kListener, twice},
      {"the listener's rings are made anew", [this] { ASSERT_TRUE(Session(kListener).AllocateAudioBuffers()); },
       kListener, twice},
      {"the talker's rings are made anew", [this] { ASSERT_TRUE(Session(kTalkerA).AllocateAudioBuffers()); },
       kListener, twice},
      {"a client joins and hears the talker",
       [this] {
         test::AudioSession(m_world, kNewcomer);
         Hear(kNewcomer, kTalkerA);
       },
       kNewcomer, once},
  };
  // The steps build on each other and their order matters. The gain raised in the fourth step
  // lasts through the talker's logout and the new rings, so those later steps expect 600, while
  // the newcomer has no gain and hears 300.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Comes after the change, so the samples go into the ring the talker has now, not one the
    // change replaced.
    Talk(kTalkerA, 300);
    Cycle();
    EXPECT_EQ(Heard(step.listener), step.heard);
  }
}

TEST_F(MixerTest, LevelMetersReportAfterEnoughCycles) {
  double average = 0, peak = 0;
  EXPECT_FALSE(m_meters.ReadClientAudioLevels(kTalkerA, 100, average, peak)) << "the first read only arms";
  for (int cycle = 0; cycle < 20; ++cycle) {
    Talk(kTalkerA, 16384);
    Cycle();
    // 100 ms is 20 blocks of 5 ms, and cycle 18 is the nineteenth.
    if (cycle == 18) {
      EXPECT_FALSE(m_meters.ReadClientAudioLevels(kTalkerA, 100, average, peak)) << "19 of 20 blocks";
    }
  }
  ASSERT_TRUE(m_meters.ReadClientAudioLevels(kTalkerA, 100, average, peak));
  // 16384 is half of full scale, about -6.02 dB. With a constant value the average and the peak
  // are equal.
  EXPECT_NEAR(average, 20 * std::log10(0.5), 0.01);
  EXPECT_NEAR(peak, 20 * std::log10(0.5), 0.01);
  EXPECT_FALSE(m_meters.ReadClientAudioLevels(kTalkerA, 100, average, peak)) << "those blocks were read";
}

TEST(CClientLevelMeters, DisarmWhenNobodyReadsForASecond) {
  CClientLevelMeters meters;
  double average = 0, peak = 0;
  const std::vector<std::int16_t> silence(40, 0);
  EXPECT_FALSE(meters.ReadClientAudioLevels(9, 5, average, peak));
  // The read above armed the meter; kEntries updates with no read between them disarm it again.
  for (int i = 0; i < CClientLevelMeters::kEntries; ++i) meters.UpdateClientLevelMeter(9, 40, silence.data());
  EXPECT_FALSE(meters.IsArmed(9));
  EXPECT_FALSE(meters.ReadClientAudioLevels(9, 5, average, peak)) << "arms again";
  // One block of 40 samples is the 5 ms the next read asks for.
  meters.UpdateClientLevelMeter(9, 40, silence.data());
  ASSERT_TRUE(meters.ReadClientAudioLevels(9, 5, average, peak));
  // The logarithm of zero has no finite value, so silence is reported as a floor of -100.
  EXPECT_EQ(average, -100.0);
  EXPECT_EQ(peak, -100.0);
  EXPECT_FALSE(meters.ReadClientAudioLevels(1000, 5, average, peak)) << "no such client";
}

}  // namespace
}  // namespace orun
