#include "server/audio/CAudioMixerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "server/channel/IMixerPrompts.h"
#include "server/session/ControlMutexes.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using test::WaitFor;

TEST(CAudioMixerThread, MixesEveryCycleAndSkipsWhileTheControlMutexIsHeld) {
  test::CSessionWorld world;
  CClientSession& talker = test::AudioSession(world, 1);
  CClientSession& listener = test::AudioSession(world, 2);
  listener.MixerMixSet().SetBit(1);
  listener.SetMixerGain(1, kNoSelectorGain);
  std::vector<std::int16_t> speech(8000, 99);  // one second at 8,000 Hz
  talker.Audio().ReceiveRing()->Write(speech.data(), static_cast<std::uint32_t>(speech.size() * 2));
  talker.Audio().ReceiveRing()->StartOutput();

  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 8000, nullptr);
  ASSERT_TRUE(mixer.Start());
  ASSERT_TRUE(WaitFor([&] { return mixer.Counters().outputTransfers.load() >= 3; }));
  EXPECT_GT(listener.Audio().SendRing()->GetFillLevel(), 0u);
  {
    const CControlMutex::CLock hold = MixerControlMutex().AcquireControl();  // a hand-over in progress
    ASSERT_TRUE(hold.OwnsMutex());
    const std::uint64_t cycles = mixer.Counters().cycles.load();
    ASSERT_TRUE(WaitFor([&] { return mixer.Counters().skippedCycles.load() >= 3; }));
    EXPECT_EQ(mixer.Counters().cycles.load(), cycles) << "no cycle runs without the mutex";
  }
  const std::uint64_t cycles = mixer.Counters().cycles.load();
  ASSERT_TRUE(WaitFor([&] { return mixer.Counters().cycles.load() > cycles + 3; }));
  mixer.Stop();
  EXPECT_EQ(mixer.ClipCount(2), 0u) << "read as 0 once stopped";
  EXPECT_FALSE(MixerControlMutex().Exists()) << "gone with its thread";
}

// No prompt ever plays; each cycle's look is dated.
class CCycleTimes final : public IMixerPrompts {
 public:
  bool IsAnyPlaying() const override {
    const std::lock_guard lock(m_mutex);
    m_timesNs.push_back(MonotonicNs());
    return false;
  }
  bool HasPromptFor(int) const override { return false; }
  bool AddPromptsFor(int, std::int64_t*, int) override { return false; }
  void Advance(int) override {}
  std::vector<std::uint64_t> Times() const {
    const std::lock_guard lock(m_mutex);
    return m_timesNs;
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::vector<std::uint64_t> m_timesNs;
};

TEST(CAudioMixerThread, AfterAStallCatchesUpAtTwiceTheRealRateNotBackToBack) {
  constexpr std::uint64_t kCycleNs = CAudioMixerThread::kCycleNs;
  test::CSessionWorld world;
  CCycleTimes cycles;
  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 8000, nullptr);
  mixer.SetPrompts(&cycles);
  ASSERT_TRUE(mixer.Start());
  ASSERT_TRUE(WaitFor([&] { return cycles.Times().size() >= 3; }));
  std::size_t stalledAfter = 0;
  {
    const CControlMutex::CLock hold = MixerControlMutex().AcquireControl();  // eight cycles held up
    ASSERT_TRUE(hold.OwnsMutex());
    std::this_thread::sleep_for(std::chrono::nanoseconds(8 * kCycleNs));
    stalledAfter = cycles.Times().size();
  }
  // Back on schedule: as many cycles as periods since the first.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::uint64_t> times = cycles.Times();
    return times.size() > stalledAfter + 8 && times.size() >= (MonotonicNs() - times.front()) / kCycleNs;
  }));
  mixer.Stop();
  const std::vector<std::uint64_t> times = cycles.Times();
  // Back to back, the owed cycles would follow each other within microseconds.
  // Their span, not each gap, is checked: a busy machine may date one look late.
  EXPECT_GE(times[stalledAfter + 7] - times[stalledAfter], 5 * CAudioMixerThread::kCatchUpSpacingNs);
}

TEST(CAudioMixerThread, RefusesARateItCannotMix) {
  test::CSessionWorld world;
  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 96000, nullptr);
  ASSERT_TRUE(mixer.Start());
  ASSERT_TRUE(WaitFor([&] { return !mixer.IsRunning(); }));
  EXPECT_EQ(mixer.Counters().cycles.load(), 0u);
  mixer.Stop();
}

}  // namespace
}  // namespace orun
