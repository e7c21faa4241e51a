// The mixer's cycle allocates nothing: shared mixes, mixes of their own,
// 64-bit sums, partial blocks and stops alike; nor does a hand-over's plan
// of the same size once built.
#include <gtest/gtest.h>

#include "server/audio/CAudioMixer.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "tests/support/AllocationCount.h"

namespace orun {
namespace {

TEST(MixerAllocation, ACycleAllocatesNothing) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
  ASSERT_TRUE(test::AllocationCountingWorks());
  constexpr int kBlock = 160;
  constexpr int kStations = 12;
  test::CSessionWorld world;
  for (int c = 0; c < kStations; ++c) test::AudioSession(world, c, 32000);
  for (int c = 0; c < kStations; ++c) {
    CClientSession& listener = *world.sessions.Find(c);
    for (int k = 1; k <= 3; ++k) {
      // Listeners 0-3 set the same bit three times and so hear only 11. The others hear the next
      // three stations, wrapping at the end: 10 hears 11, 0 and 1.
      const int talker = c < 4 ? 11 : (c + k) % kStations;  // 0-3 share one mix
      listener.MixerMixSet().SetBit(static_cast<std::uint16_t>(talker));
      // A gain of 16 makes 12000 << 16 = 786,432,000 for a talker; three of them reach
      // 2,359,296,000, more than a signed 32-bit sum can hold.
      listener.SetMixerGain(talker, c == 5 ? std::int8_t{16} : kNoSelectorGain);  // 5: 64-bit sums
    }
  }
  std::vector<std::int16_t> block(kBlock, 12000);
  CAudioMixer mixer(kBlock);
  auto cycle = [&](int n) {
    for (int c = 0; c < kStations; ++c) {
      CPacketRingBuffer& ring = *world.sessions.Find(c)->Audio().ReceiveRing();
      // In every third cycle station 7 writes only 80 of its 160 samples, which gives the mixer a
      // partial block.
      ring.Write(block.data(), static_cast<std::uint32_t>((n % 3 == 2 && c == 7 ? kBlock / 2 : kBlock) * 2));
      if (n % 5 != 4 || c != 9) ring.StartOutput();
    }
    const MixCycleResult result = mixer.RunCycle(world.sessions, nullptr);
    for (int c = 0; c < kStations; ++c) {
      std::uint32_t bytes = kBlock * 2;
      world.sessions.Find(c)->Audio().SendRing()->Read(block.data(), bytes);
    }
    // The reads above used block as scratch space, so the talkers' level must be restored before
    // the next cycle.
    std::fill(block.begin(), block.end(), std::int16_t{12000});
    return result;
  };
  test::HandOverToMixer(world);
  // The first cycle runs uncounted, so what is set up on first use does not count against the
  // steady state.
  const MixCycleResult first = cycle(0);
  ASSERT_EQ(first.outputTransfers, static_cast<std::uint32_t>(kStations));
  ASSERT_LT(first.distinctMixes, first.outputTransfers) << "some mixes are shared";
  ASSERT_GT(first.clippedSamples, 0u) << "the 64-bit listener clips";
  int allocations = 0;
  {
    const test::CAllocationCount count;
    // The special cases recur every 3 and every 5 cycles, so 30 cycles go through each combination
    // twice.
    for (int n = 1; n <= 30; ++n) cycle(n);
    test::HandOverToMixer(world);
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace orun
