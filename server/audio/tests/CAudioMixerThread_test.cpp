#include "server/audio/CAudioMixerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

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
