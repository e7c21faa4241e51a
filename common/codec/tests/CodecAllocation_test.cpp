// The audio threads' codec work allocates nothing once a stream is set up.
// Counts every malloc of the calling thread (C libraries included); sanitizer
// builds bring their own allocator and skip this check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "tests/support/AllocationCount.h"

namespace orun {
namespace {

struct AllocationCase {
  int codec;
  int codecRate;
  int deviceRate;
};

// Runs frames through a sender and a receiver of c, options on or off, and
// counts the allocations of 30 frames after a warm-up; with reinitialise,
// also those of setting the coders up again (as after a stream's stop).
void ExpectNoAllocation(const AllocationCase& c, bool options, bool reinitialise) {
  SCOPED_TRACE(testing::Message() << "codec " << c.codec << " at " << c.codecRate << ", device " << c.deviceRate << (options ? ", options on" : ""));
  CAudioCodec sender(c.codec), receiver(c.codec);
  for (CAudioCodec* channel : {&sender, &receiver}) {
    ASSERT_TRUE(channel->SetCodecAudioFormat(1, 2, static_cast<std::uint32_t>(c.codecRate)));
    ASSERT_TRUE(channel->SetNativeAudioFormat(1, 2, static_cast<std::uint32_t>(c.deviceRate)));
    if (options) {
      channel->EnableVoiceActivityDetection(true);
      channel->EnableAutomaticGainControl(true, 3);
      channel->EnableEchoCancellation(true, 100);
    }
    ASSERT_TRUE(channel->SetEncryption(2, nullptr, 0));
  }
  receiver.SetEchoReference(&sender);
  ASSERT_TRUE(sender.InitializeEncoder());
  ASSERT_TRUE(receiver.InitializeDecoder());
  const std::size_t samples = sender.GetNativeFrameSamples();
  std::vector<std::int16_t> frame(samples), out(samples + 16);
  std::vector<std::uint8_t> packet(4000);
  test::CToneGenerator tone(440, c.deviceRate, 8000);
  auto oneFrame = [&](bool lost) {
    tone.Fill(frame.data(), samples);
    std::size_t length = packet.size(), count = 0;
    sender.Encode(frame.data(), samples, packet.data(), length);
    receiver.Decode(lost ? nullptr : packet.data(), length, out.data(), out.size() * 2, count);
  };
  for (int i = 0; i < 5; ++i) oneFrame(false);  // warm-up: first-use paths
  int allocations = 0;
  {
    const test::CAllocationCount count;
    for (int i = 0; i < 30; ++i) oneFrame(i % 10 == 9);
    if (reinitialise) {
      EXPECT_TRUE(sender.InitializeEncoder());
      EXPECT_TRUE(receiver.InitializeDecoder());
      for (int i = 0; i < 5; ++i) oneFrame(false);
    }
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
}

TEST(CodecAllocation, EncodeAndDecodeAllocateNothingAfterSetUp) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
  ASSERT_TRUE(test::AllocationCountingWorks());
  const AllocationCase cases[] = {{0, 16000, 48000}, {9, 16000, 44100},  {1, 16000, 16000},  {1, 32000, 48000},
                                  {2, 16000, 16000}, {4, 8000, 48000},   {5, 8000, 8000},    {6, 8000, 8000},
                                  {7, 8000, 8000},   {10, 16000, 48000}, {10, 32000, 32000}, {11, 48000, 48000}};
  for (const AllocationCase& c : cases) ExpectNoAllocation(c, true, false);
}

// Crossbar's sessions set no option, so Opus frames skip the codec rate;
// and a send or receive side that stops sets its coder up again in place.
TEST(CodecAllocation, OpusWithoutOptionsAllocatesNothingEvenWhenSetUpAgain) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "the sanitizer owns the allocator";
  for (const AllocationCase& c : {AllocationCase{11, 48000, 48000}, AllocationCase{11, 32000, 48000},
                                  AllocationCase{11, 32000, 32000}, AllocationCase{10, 16000, 48000}}) {
    ExpectNoAllocation(c, false, true);
  }
}

}  // namespace
}  // namespace orun
