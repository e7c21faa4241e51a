/*
 * Runs the mixer on its own thread against real sessions and checks how it keeps time and shares
 * data with other threads. The tests steer it from outside: they hold the mixer control mutex to
 * stall its cycles, and watch its counters or the times at which it looks for prompts. One test
 * frees and reallocates clients' rings while the mixer and report snapshots read them, and the
 * last gives it a rate at which its thread ends by itself. Sessions are declared before the mixer,
 * so they outlive it.
 */
#include "server/audio/CAudioMixerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "server/audio/CAudioActivityReport.h"
#include "server/channel/CMixerClients.h"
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
    // Taken only after output has been seen, so the mixer is known to be cycling by now.
    const CControlMutex::CLock hold = MixerControlMutex().AcquireControl();  // a hand-over in progress
    ASSERT_TRUE(hold.OwnsMutex());
    // Read with the mutex held, when no cycle can be under way, so the number must stay put. The
    // three skips awaited next show that the thread still wakes and tries, and is not merely
    // blocked.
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
  // The test takes each call as one cycle, so it depends on the mixer asking once per cycle. The
  // mixer's thread writes the list while the test reads it, hence the lock.
  bool IsAnyPlaying() const override {
    const std::lock_guard lock(m_mutex);
    m_timesNs.push_back(MonotonicNs());
    return false;
  }
  bool HasPromptFor(int) const override { return false; }
  bool AddPromptsFor(int, std::int64_t*, int) override { return false; }
  void Advance(int) override {}
  // Returns a copy, which the caller can examine while the mixer goes on adding times.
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
    // Counted before the mutex is released, so this is the index of the first look after the
    // stall.
    stalledAfter = cycles.Times().size();
  }
  // Back on schedule: as many cycles as periods since the first.
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::uint64_t> times = cycles.Times();
    // The first condition makes sure that the eight looks examined below exist. The second waits
    // until the debt is paid: 20 whole periods after the first look, at least 20 looks must have
    // been made.
    return times.size() > stalledAfter + 8 && times.size() >= (MonotonicNs() - times.front()) / kCycleNs;
  }));
  mixer.Stop();
  // The eight looks from stalledAfter on have seven gaps between them. Asking for five spacings
  // leaves two as a margin for a first look that was dated late.
  const std::vector<std::uint64_t> times = cycles.Times();
  // Back to back, the owed cycles would follow each other within microseconds.
  // Their span, not each gap, is checked: a busy machine may date one look late.
  EXPECT_GE(times[stalledAfter + 7] - times[stalledAfter], 5 * CAudioMixerThread::kCatchUpSpacingNs);
}

// A label's deletion frees its client's rings while the mixer's cycle and
// the activity report may have just taken them from the mixer's table.
TEST(CAudioMixerThread, FreedRingsGoOnlyOnceNoCycleOrReportHoldsThem) {
  test::CSessionWorld world;
  constexpr int kClients = 40;
  for (int c = 0; c < kClients; ++c) {
    CClientSession& s = test::AudioSession(world, c);
    // Each client hears the next one, and client 39 hears client 0, so every receive ring is some
    // listener's source.
    s.MixerMixSet().SetBit(static_cast<std::uint16_t>((c + 1) % kClients));
    s.SetMixerGain((c + 1) % kClients, kNoSelectorGain);
  }
  test::HandOverToMixer(world);
  const CMixerClients& table = world.sessions.MixerClients();

  {  // a reader in the middle of its walk holds the deletion up, not the table
    CClientSession& session = *world.sessions.Find(0);
    // Held in an optional so that reset() can end the reading in mid-block. It has to end before
    // the join: the deletion waits for the reading, and the join waits for the deletion.
    std::optional<CMixerClients::CReading> reading(std::in_place, table);
    std::atomic<bool> freed{false};
    std::thread deletion([&] {
      session.FreeAudioBuffers();
      freed = true;
    });
    // The table lets go of the ring first, so new readers no longer find it, and only then does
    // the deletion wait for those already reading.
    ASSERT_TRUE(WaitFor([&] { return table.ReceiveRing(0) == nullptr; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(freed.load()) << "the rings went while a reader could hold them";
    reading.reset();
    deletion.join();
    EXPECT_FALSE(session.Audio().BuffersAllocated());
    ASSERT_TRUE(session.AllocateAudioBuffers());
  }

  // The real mixer and report meanwhile: a sanitizer sees any ring used after its free.
  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 8000, nullptr);
  ASSERT_TRUE(mixer.Start());
  CAudioActivityReport report;
  // The report is never started. The reader thread calls Snapshot itself, about every millisecond,
  // to meet the deletions far more often.
  report.Configure(&mixer, &world.sessions, 1000);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      (void)report.Snapshot();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::vector<std::int16_t> block(40, 500);
  const std::uint64_t untilNs = MonotonicNs() + 300'000'000;
  int rounds = 0;
  for (; MonotonicNs() < untilNs; ++rounds) {
    for (int c = 0; c < kClients; ++c) {
      CClientSession& s = *world.sessions.Find(c);
      s.FreeAudioBuffers();
      ASSERT_TRUE(s.AllocateAudioBuffers());
      CPacketRingBuffer& ring = *s.Audio().ReceiveRing();
      // Four blocks of 40 samples are 20 ms at 8,000 Hz, which gives the mixer something to hear
      // before this client's turn comes round again.
      for (int k = 0; k < 4; ++k) ring.Write(block.data(), static_cast<std::uint32_t>(block.size() * 2));
      ring.StartOutput();
    }
  }
  done = true;
  reader.join();
  EXPECT_GT(mixer.Counters().outputTransfers.load(), 0u) << "the mixer heard the rings between deletions";
  mixer.Stop();
  // A round covers all 40 clients, so two rounds mean that rings allocated during the run were
  // freed during it too.
  EXPECT_GT(rounds, 1);
}

TEST(CAudioMixerThread, RefusesARateItCannotMix) {
  test::CSessionWorld world;
  CAudioMixerThread mixer;
  mixer.Configure(&world.sessions, 96000, nullptr);
  // Start succeeds even at this rate. The refusal shows only afterwards, when the thread ends
  // without having run a cycle.
  ASSERT_TRUE(mixer.Start());
  ASSERT_TRUE(WaitFor([&] { return !mixer.IsRunning(); }));
  EXPECT_EQ(mixer.Counters().cycles.load(), 0u);
  mixer.Stop();
}

}  // namespace
}  // namespace orun
