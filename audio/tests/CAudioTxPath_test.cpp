#include "audio/CAudioTxPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/CCodecFrameEncoder.h"
#include "audio/IAudioDatagramSink.h"
#include "audio/IAudioFrameEncoder.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/AudioDatagram.h"
#include "common/net/CPacketRingBuffer.h"
#include "tests/support/AllocationCount.h"

namespace orun {
namespace {

constexpr std::uint16_t kClient = 42;

// Each datagram as text: "1,2" for packet ids, "stop", "keep-alive".
class CRecordingSink final : public IAudioDatagramSink {
 public:
  int Send(const std::uint8_t* bytes, std::uint32_t length) override {
    if (length == 1) {
      sent.push_back("keep-alive");
    } else if (length == 2) {
      sent.push_back(AudioClientIndexOf(bytes) == kClient ? "stop" : "stop of another client");
    } else {
      std::vector<std::uint8_t> copy(bytes, bytes + length);
      EXPECT_TRUE(CheckAudioDatagramCrc(copy.data(), length).ok);
      CAudioSubPacketWalker walker(copy.data(), length);
      AudioSubPacket packet{};
      std::string ids;
      while (walker.Next(packet)) ids += (ids.empty() ? "" : ",") + std::to_string(packet.packetId);
      sent.push_back(ids);
    }
    return static_cast<int>(length);
  }
  // What was sent since the last call.
  std::vector<std::string> Take() { return std::exchange(sent, {}); }
  std::vector<std::string> sent;
};

// Voice is any frame with a sample other than 0; frames encode as PCM, or,
// with emptySilence, silence encodes to nothing (as a codec with its own
// silence detection does).
class CFakeEncoder final : public IAudioFrameEncoder {
 public:
  explicit CFakeEncoder(std::uint32_t frameBytes) : m_frameBytes(frameBytes) {}
  int Encode(const std::int16_t* samples, std::size_t count, std::uint8_t* output, std::size_t& length) override {
    const bool voice = std::any_of(samples, samples + count, [](std::int16_t s) { return s != 0; });
    length = !voice && emptySilence ? 0 : std::min(length, count * 2);
    std::memcpy(output, samples, length);
    m_converted += static_cast<std::uint32_t>(count * 2);
    return voice ? 1 : 0;
  }
  std::uint32_t FrameBytes() const override { return m_frameBytes; }
  std::uint32_t ConvertedBytes() const override { return m_converted; }
  bool emptySilence = false;

 private:
  std::uint32_t m_frameBytes;
  std::uint32_t m_converted = 0;
};

// The transmit path fed one 20 ms frame at a time on a manual clock.
struct TxPath {
  explicit TxPath(TxPathSettings settings = {}, std::uint32_t sampleRateHz = 8000, bool realCodec = false)
      : rateHz(sampleRateHz), fake(rateHz / 50 * 2) {
    settings.clientIndex = kClient;
    EXPECT_TRUE(codec.SetCodecAudioFormat(1, 2, rateHz));
    EXPECT_TRUE(codec.SetNativeAudioFormat(1, 2, rateHz));
    EXPECT_TRUE(codec.InitializeEncoder());
    path.Start(realCodec ? static_cast<IAudioFrameEncoder&>(codecEncoder) : fake, settings, nowMs);
    ring.SetMinimumFill(path.MinimumFillBytes());
  }
  // frames of voice (a 440 Hz tone) or silence, 20 ms apart.
  void Feed(int frames, bool voice) {
    std::vector<std::int16_t> frame(rateHz / 50);
    for (int f = 0; f < frames; ++f) {
      for (std::size_t i = 0; i < frame.size(); ++i) {
        const double t = static_cast<double>(sample++) / rateHz;
        frame[i] = voice ? static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 440 * t)) | 1 : 0;
      }
      ASSERT_TRUE(ring.Write(frame.data(), static_cast<std::uint32_t>(frame.size() * 2)));
      nowMs += 20;
      path.Pump(nowMs);
      path.SendStopOrKeepAlive(nowMs);
    }
  }
  std::uint32_t rateHz;
  std::uint64_t nowMs = 5000;
  std::uint64_t sample = 0;
  CAudioCodec codec{0};
  CCodecFrameEncoder codecEncoder{codec};
  CFakeEncoder fake;
  CPacketRingBuffer ring{65536, "Transmit"};
  CRecordingSink sink;
  CAudioTxPath path{ring, sink};
};

using Sent = std::vector<std::string>;

TEST(CAudioTxPath, SendsTwoFramesPerDatagramWithIdsFromOne) {
  TxPath tx({}, 8000, true);
  tx.Feed(4, true);
  EXPECT_EQ(tx.sink.Take(), (Sent{"1,2", "3,4"}));
}

TEST(CAudioTxPath, WithoutSuppressionEveryFrameIsSentAndNoStop) {
  TxPathSettings settings;
  settings.voiceActivityMs = 0;
  TxPath tx(settings);
  tx.Feed(2, true);
  tx.Feed(4, false);
  EXPECT_EQ(tx.sink.Take(), (Sent{"1,2", "3,4", "5,6"}));
}

TEST(CAudioTxPath, SilenceSuppressionSendsOneStopThenKeepAlivesAndIdsContinue) {
  TxPathSettings settings;
  settings.silenceSuppressionMs = 500;
  TxPath tx(settings);
  tx.Feed(4, false);
  EXPECT_TRUE(tx.sink.Take().empty()) << "suppressed from the start";
  tx.Feed(4, true);
  EXPECT_EQ(tx.sink.Take(), (Sent{"1,2", "3,4"}));
  // 500 ms of silence are still sent, then one stop (frames go in pairs,
  // so the 14th pair is the first 500 ms after the spurt's end).
  tx.Feed(28, false);
  Sent sent = tx.sink.Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "stop");
  EXPECT_EQ(sent.size(), 14u) << "13 datagrams of silence, then the stop";
  // Nearly 2.5 s of silence: keep-alives only, one a second.
  tx.Feed(124, false);
  EXPECT_EQ(tx.sink.Take(), (Sent{"keep-alive", "keep-alive"}));
  tx.Feed(2, true);
  EXPECT_EQ(tx.sink.Take(), (Sent{"31,32"}));
}

TEST(CAudioTxPath, VoiceActivityTurnsOnAfter200MsOfVoiceAndOffWithTheFirstSilentFrame) {
  TxPath tx;
  // Frames are encoded in pairs: the fifth pair comes 160 ms after the
  // first, the sixth 200 ms after.
  tx.Feed(10, true);
  EXPECT_FALSE(tx.path.VoiceActive());
  tx.Feed(2, true);
  EXPECT_TRUE(tx.path.VoiceActive());
  tx.Feed(2, false);
  EXPECT_FALSE(tx.path.VoiceActive());
}

TEST(CAudioTxPath, StreamingOffSendsOneStopAndDropsFramesOnResumesWithTheNextIds) {
  TxPath tx;
  tx.Feed(2, true);
  tx.path.SetStreaming(false);
  tx.Feed(6, true);
  tx.path.SetStreaming(false);
  tx.Feed(2, true);
  tx.path.SetStreaming(true);
  tx.Feed(2, true);
  EXPECT_EQ(tx.sink.Take(), (Sent{"1,2", "stop", "3,4"}));
}

TEST(CAudioTxPath, TheFinalStopGoesOutEvenRightAfterAStop) {
  TxPath tx;
  tx.Feed(2, true);
  tx.path.RequestStop();
  tx.path.SendStopOrKeepAlive(tx.nowMs);
  tx.path.SendFinalStop();
  EXPECT_EQ(tx.sink.Take(), (Sent{"1,2", "stop", "stop"}));
}

TEST(CAudioTxPath, FramesThatDoNotFitOneDatagramStartTheNext) {
  // 48 kHz PCM: 1,920 bytes a frame, one per datagram; five per datagram
  // asked for still sends every frame.
  TxPathSettings settings;
  settings.framesPerDatagram = 5;
  settings.voiceActivityMs = 0;
  TxPath tx(settings, 48000, true);
  tx.Feed(10, true);
  EXPECT_EQ(tx.sink.Take(), (Sent{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

TEST(CAudioTxPath, CountsTakenConvertedAndEncodedBytes) {
  TxPath tx;
  tx.Feed(2, true);
  EXPECT_EQ(tx.path.BytesTaken(), 640u);
  EXPECT_EQ(tx.path.BytesConverted(), 640u);
  EXPECT_EQ(tx.path.BytesEncoded(), 640u);
  EXPECT_EQ(tx.path.EncodeCycles(), 2u);
}

TEST(CAudioTxPath, EncodingADatagramAllocatesNothing) {
  if (!test::kAllocationsCounted) GTEST_SKIP() << "a sanitizer owns the allocator";
  TxPath tx;
  tx.Feed(4, true);
  tx.sink.Take();
  tx.sink.sent.reserve(64);
  std::vector<std::int16_t> frames(320, 1000);
  test::CAllocationCount count;
  (void)tx.ring.Write(frames.data(), 640);
  tx.path.Pump(tx.nowMs + 40);
  const int allocations = count.Count();
  EXPECT_EQ(tx.sink.sent.size(), 1u);
  // The recording sink builds a text per datagram; the path itself adds nothing.
  EXPECT_LE(allocations, 4);
}

}  // namespace
}  // namespace orun
