// A tone spoken into the private sound server's pipe microphone goes through
// the transmit filter, UDP on loopback and the receive filter to the pipe
// speaker: it keeps its frequency, and the delay from microphone to speaker
// is measured and bounded.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/tests/LoopbackAudioLink.h"
#include "common/codec/AudioCodecTable.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "platform/audio/CPulseAudio.h"
#include "tests/support/PulseAudioDaemon.h"

namespace orun {
namespace {

using Daemon = test::CPulseAudioDaemon;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kFilterToneHz = 1000;
constexpr std::size_t kFilterChunkSamples = Daemon::kRateHz / 50;  // 20 ms
constexpr int kSilentChunks = 25;
constexpr int kToneChunks = 75;
// What a loaded CI machine may add to two sound-server streams, a jitter
// buffer and a network hop.
constexpr auto kMaxDelay = 1000ms;
constexpr std::size_t kToneBlockSamples = Daemon::kRateHz / 100;  // 10 ms: ten periods of the tone

struct ToneResult {
  std::vector<std::int16_t> heard;  // from the first sound on
  std::chrono::milliseconds delay{-1};
};

ToneResult SpeakThroughFilters(int codec) {
  Daemon daemon;
  CPulseAudio audio("orun-filter-test");
  const int speaker = open(daemon.SpeakerFifo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(speaker, 0);
  const int microphone = open(daemon.MicrophoneFifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(microphone, 0);
  test::CLoopbackAudioLink link;

  CAudioRxFilter rx(audio, nullptr);
  EXPECT_EQ(rx.SetOutputDeviceName(Daemon::kSpeakerDescription), 0);
  EXPECT_EQ(rx.SetEncodedAudioFormat(1, 2, Daemon::kRateHz), 0);
  EXPECT_EQ(rx.SetJitterBufferSize(false, 40), 0);
  EXPECT_EQ(rx.SetSocket(&link.Receiver()), 0);
  EXPECT_EQ(rx.Run(), 0);
  EXPECT_EQ(rx.SetAudioCodec(codec), 0);

  CAudioTxFilter tx(audio, nullptr);
  EXPECT_EQ(tx.SetInputDeviceName(Daemon::kMicrophoneDescription), 0);
  EXPECT_EQ(tx.SetNativeAudioFormat(0, 1, 2, Daemon::kRateHz), 0);
  EXPECT_EQ(tx.SetEncodedAudioFormat(1, 2, Daemon::kRateHz), 0);
  EXPECT_EQ(tx.SetVoiceActivityDetectionTime(0), 0);
  CAudioCodec* channel = nullptr;
  EXPECT_EQ(tx.SetAudioCodec(codec, channel), 0);
  EXPECT_EQ(tx.SetSocket(&link.Sender()), 0);
  EXPECT_EQ(tx.Run(), 0);
  const auto readyBy = Clock::now() + 20s;
  while (!tx.IsCapturing() && Clock::now() < readyBy) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(tx.IsCapturing());

  ToneResult result;
  test::CToneGenerator tone(kFilterToneHz, Daemon::kRateHz, 8000);
  std::vector<std::int16_t> chunk(kFilterChunkSamples);
  std::vector<std::int16_t> readBuffer(4096);
  Clock::time_point toneStart{};
  const Clock::time_point start = Clock::now();
  // Speaks in real time, 20 ms a write, and listens in between.
  for (int i = 0; result.heard.size() < 8000; ++i) {
    const Clock::time_point due = start + i * 20ms;
    if (i < kSilentChunks + kToneChunks) {
      std::this_thread::sleep_until(due);
      if (i < kSilentChunks) {
        std::fill(chunk.begin(), chunk.end(), 0);
      } else {
        if (i == kSilentChunks) toneStart = Clock::now();
        tone.Fill(chunk.data(), chunk.size());
      }
      (void)!write(microphone, chunk.data(), chunk.size() * 2);
    } else {
      pollfd readable{speaker, POLLIN, 0};
      poll(&readable, 1, 20);
      if (Clock::now() - start > 10s) break;
    }
    const ssize_t got = read(speaker, readBuffer.data(), readBuffer.size() * 2);
    const Clock::time_point readAt = Clock::now();
    for (ssize_t s = 0; s < got / 2; ++s) {
      const std::int16_t v = readBuffer[static_cast<std::size_t>(s)];
      if (result.heard.empty() && std::abs(v) < 2000) continue;
      if (result.heard.empty()) result.delay = std::chrono::duration_cast<std::chrono::milliseconds>(readAt - toneStart);
      result.heard.push_back(v);
    }
  }
  close(microphone);
  close(speaker);
  return result;
}

TEST(FilterTone, ToneThroughTheFiltersKeepsItsFrequencyWithABoundedDelay) {
  for (int codec : {static_cast<int>(kAudioCodecPcm20Ms), static_cast<int>(kAudioCodecOpus20Ms)}) {
    SCOPED_TRACE(GetAudioCodecName(codec, 1));
    const ToneResult result = SpeakThroughFilters(codec);
    ASSERT_GE(result.heard.size(), 4800u) << "the tone did not reach the speaker";
    std::printf("tone delay through the filters, %s: %lld ms\n", GetAudioCodecName(codec, 1),
                static_cast<long long>(result.delay.count()));
    EXPECT_GE(result.delay.count(), 0);
    EXPECT_LT(result.delay, kMaxDelay);
    // A window well inside the tone, past the codec's start-up, measured in
    // 10 ms blocks: a loaded machine may starve a stream for a moment, and
    // the pause it leaves shifts the tone's phase but not its frequency.
    const std::vector<std::int16_t> window(result.heard.begin() + 800, result.heard.begin() + 4800);
    EXPECT_GT(test::BlockToneEnergyFraction(window, kFilterToneHz, Daemon::kRateHz, kToneBlockSamples), 0.8);
  }
}

}  // namespace
}  // namespace orun
