// The audio threads' codec work allocates nothing once a stream is set up.
// Counts every malloc of the calling thread (C libraries included) by
// interposing glibc's allocator; sanitizer builds bring their own allocator
// and skip this check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "tests/support/MallocCounter.h"


namespace orun {
namespace {

struct Case {
  int codec;
  int codecRate;
  int deviceRate;
};

TEST(CodecAllocation, EncodeAndDecodeAllocateNothingAfterSetUp) {
#if !ORUN_COUNT_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer owns the allocator";
#else
  // The counter itself counts.
  test::t_allocations = 0;
  test::t_countingAllocations = true;
  void* probe = std::malloc(16);
  test::t_countingAllocations = false;
  std::free(probe);
  ASSERT_EQ(test::t_allocations, 1);
  const Case cases[] = {{0, 16000, 48000}, {9, 16000, 44100}, {1, 16000, 16000}, {1, 32000, 48000}, {2, 16000, 16000}, {4, 8000, 48000},
                        {5, 8000, 8000},   {6, 8000, 8000},   {7, 8000, 8000},   {10, 16000, 48000}, {10, 32000, 32000}, {11, 48000, 48000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "codec " << c.codec << " at " << c.codecRate << ", device " << c.deviceRate);
    CAudioCodec sender(c.codec), receiver(c.codec);
    for (CAudioCodec* channel : {&sender, &receiver}) {
      ASSERT_TRUE(channel->SetCodecAudioFormat(1, 2, static_cast<std::uint32_t>(c.codecRate)));
      ASSERT_TRUE(channel->SetNativeAudioFormat(1, 2, static_cast<std::uint32_t>(c.deviceRate)));
      channel->EnableVoiceActivityDetection(true);
      channel->EnableAutomaticGainControl(true, 3);
      channel->EnableEchoCancellation(true, 100);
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
    test::t_allocations = 0;
    test::t_countingAllocations = true;
    for (int i = 0; i < 30; ++i) oneFrame(i % 10 == 9);
    test::t_countingAllocations = false;
    EXPECT_EQ(test::t_allocations, 0);
  }
#endif
}

}  // namespace
}  // namespace orun
