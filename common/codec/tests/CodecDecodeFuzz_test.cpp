// Malformed payloads from the wire: every decoder refuses them cleanly or
// decodes at most one frame, never writes past the caller's buffer, never crashes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/CSpeexAudioCodec.h"

namespace orun {
namespace {

// One receiver to feed. rate serves as both codec and native rate; cipher turns on mode 2 with the
// default key.
struct FuzzSetup {
  int codec;
  int rate;
  bool cipher;
};

constexpr FuzzSetup kSetups[] = {{0, 16000, false}, {9, 16000, false}, {1, 8000, false},   {1, 32000, false}, {2, 16000, false},
                             {4, 8000, false},  {5, 8000, false},  {6, 8000, false},   {7, 16000, false}, {10, 16000, false},
                             {11, 48000, false}, {10, 32000, false}, {6, 8000, true},  {10, 16000, true}};

constexpr std::size_t kGuard = 64;
// Marks samples nobody should touch. The zone is 64 samples, so the check sees a write up to 128
// bytes past the frame.
constexpr std::int16_t kGuardValue = 0x5A5A;

// Decodes into a buffer of one device frame followed by a guard zone.
void DecodeChecked(CAudioCodec& channel, const std::uint8_t* payload, std::size_t length, const char* what) {
  const std::size_t frame = channel.GetNativeFrameSamples();
  std::vector<std::int16_t> out(frame + kGuard, kGuardValue);
  // Starts above any frame size used here, so a Decode that refuses a payload but leaves count
  // unset fails the check below.
  std::size_t count = 12345;
  channel.Decode(payload, length, out.data(), frame * 2, count);
  ASSERT_LE(count, frame) << what << ", length " << length;
  for (std::size_t i = frame; i < out.size(); ++i) {
    ASSERT_EQ(out[i], kGuardValue) << what << ", length " << length;
  }
}

// Uses EXPECT throughout because the ASSERT macros cannot be used in a function that returns a
// value.
std::unique_ptr<CAudioCodec> MakeReceiver(const FuzzSetup& s) {
  auto channel = std::make_unique<CAudioCodec>(s.codec);
  EXPECT_TRUE(channel->SetCodecAudioFormat(1, 2, static_cast<std::uint32_t>(s.rate)));
  EXPECT_TRUE(channel->SetNativeAudioFormat(1, 2, static_cast<std::uint32_t>(s.rate)));
  EXPECT_TRUE(channel->InitializeDecoder());
  if (s.cipher) {
    EXPECT_TRUE(channel->SetEncryption(2, nullptr, 0));
  }
  return channel;
}

TEST(CodecDecodeFuzz, MalformedPayloadTable) {
  std::vector<std::uint8_t> ff(5000, 0xFF), zero(5000, 0x00), ramp(5000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 31);
  // Many lengths sit on or one byte beside a frame boundary, such as 32, 33, 34 around a 33-byte
  // GSM frame and 639, 640, 641 around 20 ms of 16 kHz PCM. None exceeds the 5000 bytes of a
  // pattern.
  const std::size_t lengths[] = {0, 1, 2, 5, 6, 32, 33, 34, 66, 79, 80, 159, 160, 161, 319, 320, 321, 639, 640, 641, 1279, 1500, 1501, 2001, 4096, 4097, 5000};
  for (const FuzzSetup& s : kSetups) {
    auto channel = MakeReceiver(s);
    const std::string what = "codec " + std::to_string(s.codec) + (s.cipher ? " enciphered" : "");
    for (const auto* pattern : {&ff, &zero, &ramp}) {
      // One channel takes all patterns in turn, so whatever state a bad payload leaves in the
      // decoder meets the next one.
      for (std::size_t length : lengths) DecodeChecked(*channel, pattern->data(), length, what.c_str());
    }
    DecodeChecked(*channel, kSpeexSilenceFrame.data(), kSpeexSilenceFrame.size(), what.c_str());
    DecodeChecked(*channel, nullptr, 0, what.c_str());
    // A null payload with a length must not be read, whatever the length says.
    DecodeChecked(*channel, nullptr, 100, what.c_str());
  }
}

TEST(CodecDecodeFuzz, RandomPayloadsWithPrintedSeed) {
  // Differs on each run; to repeat a failure, put the printed number here. One generator runs
  // through all setups, so their order must stay the same as well.
  const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::printf("CodecDecodeFuzz seed=%u\n", seed);
  SCOPED_TRACE(testing::Message() << "SEED=" << seed);
  std::mt19937 random(seed);
  std::vector<std::uint8_t> payload(2100);
  for (const FuzzSetup& s : kSetups) {
    auto channel = MakeReceiver(s);
    const std::string what = "codec " + std::to_string(s.codec);
    for (int i = 0; i < 150; ++i) {
      // Mostly near real frame sizes, sometimes anything up to the buffer.
      const std::size_t length = random() % 4 == 0 ? random() % payload.size() : random() % 200;
      for (std::size_t k = 0; k < length; ++k) payload[k] = static_cast<std::uint8_t>(random());
      DecodeChecked(*channel, payload.data(), length, what.c_str());
      // A failed ASSERT in DecodeChecked returns only from that helper, so the loop has to stop
      // itself.
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orun
