/*
 * Plays prompts through the list block by block, as a mixer would, with a manual clock set as the
 * process clock. Ready loads a source and gives it the listener before it is listed; Cycle then
 * collects one block and moves the prompts and the clock on by the same 5 ms, so that position and
 * time stay in step. The file is a ramp from 1, so a sample's value tells its place in the prompt.
 */
#include "server/channel/CPreRecordedAudioSourceList.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/Clock.h"
#include "server/channel/CPreRecordedAudioSource.h"
#include "server/channel/tests/PromptTestSupport.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

constexpr int kListener = 5;
constexpr int kBlock = 40;  // 5 ms at 8,000 Hz
constexpr std::uint32_t kRate = 8000;

class PromptListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessClock(&m_clock);
    ASSERT_TRUE(test::WriteWave(m_folder / "ramp.wav", test::Ramp(100)));
  }
  // The clock is a member of the fixture, so the process must let go of it before the fixture is
  // destroyed.
  void TearDown() override { SetProcessClock(nullptr); }
  // One mixer cycle for the listener: its prompt samples, then the advance.
  std::array<std::int64_t, kBlock> Cycle() {
    std::array<std::int64_t, kBlock> sum{};
    if (m_list.HasPromptFor(kListener)) (void)m_list.AddPromptsFor(kListener, sum.data(), kBlock);
    // Runs after the samples are taken, and even when the listener has no prompt. Were it first,
    // the first block would begin with sample 41 instead of 1.
    m_list.IncrementSampleBufferIndex(kBlock);
    m_clock.AdvanceMs(5);
    return sum;
  }
  void Ready(CPreRecordedAudioSource& source, const char* name = "ramp.wav") {
    // A failed ASSERT leaves only this helper; the test itself goes on.
    ASSERT_TRUE(source.Load(name, m_folder.Path(), kRate));
    source.AssignDestination(kListener);
  }

  CManualClock m_clock;
  test::CTempFolder m_folder;
  CPreRecordedAudioSourceList m_list;
};

TEST_F(PromptListTest, PlaysOnceToItsDestinationsAndLeavesTheList) {
  CPreRecordedAudioSource source;
  Ready(source);
  ASSERT_TRUE(m_list.Add(&source));
  EXPECT_FALSE(m_list.HasPromptFor(kListener + 1));
  EXPECT_EQ(Cycle()[0], 1);
  EXPECT_EQ(Cycle()[0], 41);
  // 100 samples make blocks of 40, 40 and 20: the third holds 81 to 100 at indices 0 to 19, and
  // the prompt leaves the list in that same cycle.
  const auto last = Cycle();
  EXPECT_EQ(last[19], 100);
  EXPECT_EQ(last[20], 0) << "nothing past the end";
  EXPECT_EQ(m_list.Count(), 0u);
  EXPECT_FALSE(m_list.HasPromptFor(kListener));
}

TEST_F(PromptListTest, TheTwentyFirstPromptIsNotPlayedAndNoneIsListedTwice) {
  std::array<CPreRecordedAudioSource, 21> sources;
  for (auto& s : sources) Ready(s);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(m_list.Add(&sources[static_cast<std::size_t>(i)])) << i;
  EXPECT_FALSE(m_list.Add(&sources[20]));
  EXPECT_FALSE(m_list.Contains(&sources[20]));
  EXPECT_EQ(Cycle()[0], 20) << "twenty prompts of sample 1";
  ASSERT_TRUE(m_list.Remove(&sources[3]));
  EXPECT_FALSE(m_list.Remove(&sources[3]));
  EXPECT_FALSE(m_list.Add(&sources[0])) << "already listed";
  EXPECT_TRUE(m_list.Add(&sources[20])) << "the freed slot";
  EXPECT_EQ(m_list.Count(), 20u);
}

TEST_F(PromptListTest, AReplayStartsFromTheBeginningWithoutReadingTheFileAgain) {
  CPreRecordedAudioSource source;
  Ready(source);
  ASSERT_TRUE(m_list.Add(&source));
  for (int i = 0; i < 3; ++i) (void)Cycle();
  ASSERT_EQ(m_list.Count(), 0u);
  // With the file gone, the next Load can succeed only from the samples already in memory.
  ASSERT_EQ(std::remove((m_folder / "ramp.wav").c_str()), 0);
  ASSERT_TRUE(source.Load("ramp.wav", m_folder.Path(), kRate)) << "the same name only rewinds";
  EXPECT_EQ(source.Position(), 0);
  ASSERT_TRUE(m_list.Add(&source));
  EXPECT_EQ(Cycle()[0], 1);
  // The failed load must leave the source empty, not holding the old sound under its old name.
  EXPECT_FALSE(source.Load("other.wav", m_folder.Path(), kRate)) << "another name unloads first";
  EXPECT_EQ(source.SampleCount(), 0);
  EXPECT_TRUE(source.FileName().empty());
}

TEST_F(PromptListTest, ARepeatingToneStartsAgainEveryPeriodFromItsStart) {
  CPreRecordedAudioSource source;
  Ready(source);  // 12.5 ms of sound
  const std::uint64_t start = m_clock.NowMs();
  source.SetRepeatPeriod(4000);
  ASSERT_TRUE(m_list.Add(&source));
  std::vector<std::uint64_t> restarts;
  int heard = 0;
  for (int i = 0; i < 2500; ++i) {  // 12.5 s
    const std::uint64_t now = m_clock.NowMs();
    if (Cycle()[0] != 0) ++heard;
    // Position is 0 only in the cycle that restarts the tone. now was read before Cycle moved the
    // clock, so it is the time the list saw when it restarted.
    if (source.Position() == 0) restarts.push_back(now - start);
  }
  EXPECT_EQ(restarts, (std::vector<std::uint64_t>{4000, 8000, 12000}));
  // 2500 cycles of 5 ms are 12,500 ms, room for plays from 0, 4000, 8000 and 12,000. Each play has
  // three blocks whose first sample isn't 0: 1, 41 and 81.
  EXPECT_EQ(heard, 4 * 3) << "three blocks per play, four plays";
  EXPECT_EQ(m_list.Count(), 1u) << "a repeating tone stays listed";
}

TEST_F(PromptListTest, DestinationsAreGivenAndEmptied) {
  CPreRecordedAudioSource source;
  source.AssignDestination(3);
  source.AssignDestination(999);
  source.AssignDestination(1000);  // out of range: ignored
  EXPECT_TRUE(source.IsDestination(3));
  EXPECT_TRUE(source.IsDestination(999));
  EXPECT_FALSE(source.IsDestination(1000));
  // -1 is no listener but empties the whole set, unlike 1000, which changes nothing.
  source.AssignDestination(-1);
  EXPECT_FALSE(source.HasDestinations());
  EXPECT_FALSE(source.Load("", m_folder.Path(), kRate));
  EXPECT_FALSE(source.Load("../ramp.wav", m_folder.Path(), kRate)) << "one plain name only";
}

}  // namespace
}  // namespace orun
