// Two graphs on a private sound server: each finds the devices it is named,
// and a tone spoken into the first one's pipe microphone reaches the second
// one's pipe speaker over UDP on loopback; a speaker that is the second
// channel of the headset's device sounds as soon as it is connected.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "audio/CAudioGraph.h"
#include "audio/CAudioRxFilter.h"
#include "audio/CAudioTxFilter.h"
#include "audio/tests/LoopbackAudioLink.h"
#include "common/codec/AudioCodecTable.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "platform/audio/CPulseAudio.h"
#include "tests/support/PulseAudioDaemon.h"
#include "tests/support/WaitFor.h"

namespace orun {
namespace {

using Daemon = test::CPulseAudioDaemon;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kToneHz = 1000;
constexpr std::size_t kChunkSamples = Daemon::kRateHz / 50;  // 20 ms

void Configure(CAudioGraph& graph, const char* input, const char* output, CIpSocket2& socket, int headsetFormat = 0) {
  graph.SetNativeAudioFormat(1, 2, Daemon::kRateHz);
  graph.SetInputDevice(1, input);
  graph.SetInputChannelFormat(0);
  graph.SetOutputDeviceName(output);
  graph.SetOutputChannelFormat(CAudioGraph::kHeadsetOutput, headsetFormat);
  graph.SetSpeakerOutputDeviceName(output);
  ASSERT_EQ(graph.InitializeAudioGraphs(), 0);
  ASSERT_TRUE(graph.IsCaptureGraphBuilt());
  EXPECT_TRUE(graph.IsOutputDeviceFound()) << output;
  CAudioTxFilter& tx = *graph.TxFilter();
  CAudioRxFilter& rx = *graph.RxFilter();
  ASSERT_EQ(tx.SetEncodedAudioFormat(1, 2, Daemon::kRateHz), 0);
  ASSERT_EQ(tx.SetVoiceActivityDetectionTime(0), 0);
  CAudioCodec* channel = nullptr;
  ASSERT_EQ(tx.SetAudioCodec(kAudioCodecPcm20Ms, channel), 0);
  ASSERT_EQ(tx.SetSocket(&socket), 0);
  ASSERT_EQ(rx.SetEncodedAudioFormat(1, 2, Daemon::kRateHz), 0);
  ASSERT_EQ(rx.SetJitterBufferSize(false, 40), 0);
  ASSERT_EQ(rx.SetSocket(&socket), 0);
  ASSERT_EQ(rx.SetAudioCodec(kAudioCodecPcm20Ms), 0);
  ASSERT_EQ(graph.RunPlayback(), 0);
  ASSERT_EQ(graph.StartCapture(), 0);
}

// Speaks a tone into the daemon's pipe microphone in real time, 20 ms at a
// time, for up to 10 s, and hands each read of speaker (a pipe of 16-bit
// samples) to heard until it answers false.
void SpeakToneAndListen(const Daemon& daemon, int speaker, const std::function<bool(const std::int16_t*, std::size_t)>& heard) {
  const int microphone = open(daemon.MicrophoneFifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(microphone, 0);
  test::CToneGenerator tone(kToneHz, Daemon::kRateHz, 8000);
  std::vector<std::int16_t> chunk(kChunkSamples);
  std::vector<std::int16_t> readBuffer(4096);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 500; ++i) {
    std::this_thread::sleep_until(start + i * 20ms);
    tone.Fill(chunk.data(), chunk.size());
    (void)!write(microphone, chunk.data(), chunk.size() * 2);
    const ssize_t got = read(speaker, readBuffer.data(), readBuffer.size() * 2);
    if (got > 0 && !heard(readBuffer.data(), static_cast<std::size_t>(got / 2))) break;
  }
  close(microphone);
}

TEST(CAudioGraphTone, AGraphFindsItsNamedDevicesAndCarriesAToneToAnotherGraph) {
  Daemon daemon;
  CPulseAudio audio("orun-graph-test");
  const int speaker = open(daemon.SpeakerFifo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(speaker, 0);
  test::CLoopbackAudioLink link;  // alice's socket sends to bob's
  CAudioGraph alice(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(alice, Daemon::kMicrophoneDescription, Daemon::kNullSinkDescription, link.Sender());
  CAudioGraph bob(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(bob, Daemon::kNullSinkDescription, Daemon::kSpeakerDescription, link.Receiver());
  ASSERT_TRUE(test::WaitFor([&] { return alice.TxFilter()->IsCapturing(); }));

  std::vector<std::int16_t> heard;
  SpeakToneAndListen(daemon, speaker, [&](const std::int16_t* samples, std::size_t count) {
    for (std::size_t s = 0; s < count; ++s) {
      if (heard.empty() && std::abs(samples[s]) < 2000) continue;
      heard.push_back(samples[s]);
    }
    return heard.size() < 6000;
  });
  close(speaker);
  ASSERT_GE(heard.size(), 4800u) << "the tone did not reach bob's speaker";
  const std::vector<std::int16_t> window(heard.begin() + 800, heard.begin() + 4800);
  // Most of the energy at the tone's frequency: on a loaded machine a late
  // stream adds clicks (0.6-0.8 measured at a load of 25 on 8 cores), while a
  // wrong rate or channel would leave almost none there.
  EXPECT_GT(test::ToneEnergyFraction(window, kToneHz, Daemon::kRateHz), 0.5);
}

TEST(CAudioGraphTone, ASpeakerSharingTheHeadsetsDeviceSoundsAsSoonAsItIsConnected) {
  Daemon daemon;
  // Bob's headset and speaker: the left and right channel of one device.
  const std::string fifo = (std::filesystem::path(daemon.SpeakerFifo()).parent_path() / "stereo.fifo").string();
  (void)daemon.Pactl("load-module module-pipe-sink sink_name=orun_stereo file=" + fifo +
                     " format=s16le rate=16000 channels=2 use_system_clock_for_timing=yes"
                     " sink_properties=device.description=OrunStereoHeadset");
  CPulseAudio audio("orun-graph-test");
  const int speaker = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(speaker, 0);
  test::CLoopbackAudioLink link;
  CAudioGraph alice(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(alice, Daemon::kMicrophoneDescription, Daemon::kNullSinkDescription, link.Sender());
  CAudioGraph bob(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(bob, Daemon::kNullSinkDescription, "OrunStereoHeadset", link.Receiver(), 1);  // headset: left only
  ASSERT_TRUE(test::WaitFor([&] { return alice.TxFilter()->IsCapturing(); }));

  constexpr int kLoud = 2000;
  std::size_t frames = 0, leftLoud = 0, rightPeakBefore = 0;
  std::size_t connectedAt = 0, rightHeardAt = 0;
  std::int16_t pending = 0;  // a left sample whose right one is in the next read
  bool half = false;
  SpeakToneAndListen(daemon, speaker, [&](const std::int16_t* samples, std::size_t count) {
    for (std::size_t s = 0; s < count; ++s) {
      if (!half) {
        pending = samples[s];
        half = true;
        continue;
      }
      half = false;
      const int left = std::abs(pending), right = std::abs(samples[s]);
      ++frames;
      if (connectedAt == 0) {
        if (left > kLoud) ++leftLoud;
        rightPeakBefore = std::max<std::size_t>(rightPeakBefore, static_cast<std::size_t>(right));
      } else if (rightHeardAt == 0 && right > kLoud) {
        rightHeardAt = frames;
      }
    }
    // A quarter second of the tone in the headset, then the speaker key.
    if (connectedAt == 0 && leftLoud >= Daemon::kRateHz / 4) {
      EXPECT_EQ(bob.ConnectSpeaker(), 0);
      connectedAt = frames;
    }
    return rightHeardAt == 0;
  });
  close(speaker);
  ASSERT_GT(connectedAt, 0u) << "the tone did not reach bob's headset";
  EXPECT_LT(rightPeakBefore, 100u) << "the speaker played before it was connected";
  ASSERT_GT(rightHeardAt, 0u) << "the connected speaker stayed silent";
  // What the sound server held when the key was pressed plays first (some
  // 100 ms); half a second leaves room for a late stream on a loaded machine.
  EXPECT_LT(rightHeardAt - connectedAt, Daemon::kRateHz / 2) << "frames from the key to the speaker's sound";
}

TEST(CAudioGraphTone, ASteadyToneGivesSteadyRatesAtEveryStageOfBothDirections) {
  Daemon daemon;
  // A tone played into a sink of its own, whose monitor is the microphone:
  // clocked by the sound server in blocks the capture asks for, as a device
  // is. (A sine source of the server's own posts two seconds at a time.)
  (void)daemon.Pactl("load-module module-null-sink sink_name=orun_tone rate=16000 channels=1");
  (void)daemon.Pactl("load-module module-sine sink=orun_tone frequency=440");
  (void)daemon.Pactl("load-module module-remap-source source_name=orun_sine master=orun_tone.monitor channels=1"
                     " source_properties=device.description=OrunSineMicrophone");
  CPulseAudio audio("orun-graph-test");
  test::CLoopbackAudioLink link;
  CAudioGraph alice(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(alice, "OrunSineMicrophone", Daemon::kNullSinkDescription, link.Sender());
  CAudioGraph bob(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(bob, Daemon::kNullSinkDescription, Daemon::kNullSinkDescription, link.Receiver());
  ASSERT_TRUE(test::WaitFor([&] { return alice.TxFilter()->IsCapturing(); }));
  std::uint32_t received = 0, lost = 0;
  ASSERT_TRUE(test::WaitFor([&] { return bob.RxFilter()->GetPacketCounters(received, lost), received > 10; }));

  // Counter readings about a second apart, as the statistics window's
  // refresh takes them: the growth at every stage is 16-bit samples at 16 kHz
  // (256 kbit/s) over the time that passed (measured: a test woken late must
  // not count as a burst). Over the four seconds within 10 %; each second
  // within 25 %, since a sound server kept waiting on a loaded machine hands
  // over up to five late frames in the next second, while a burst reads 0.
  std::array<std::uint32_t, 6> first{}, previous{};
  Clock::time_point firstAt, previousAt;
  for (int second = 0; second <= 4; ++second) {
    if (second > 0) std::this_thread::sleep_until(previousAt + 1s);
    const Clock::time_point at = Clock::now();
    std::array<std::uint32_t, 6> now{};
    alice.TxFilter()->GetByteCounters(now[0], now[1], now[2]);
    bob.RxFilter()->GetByteCounters(now[3], now[4], now[5]);
    const double ms = std::chrono::duration<double, std::milli>(at - previousAt).count();
    for (std::size_t stage = 0; second > 0 && stage < now.size(); ++stage) {
      const double kbitsPerSecond = (now[stage] - previous[stage]) * 8.0 / ms;
      EXPECT_NEAR(kbitsPerSecond, 256.0, 64.0) << "second " << second << ", stage " << stage << " (send 0-2, receive 3-5)";
    }
    if (second == 0) {
      first = now;
      firstAt = at;
    }
    previous = now;
    previousAt = at;
  }
  const double ms = std::chrono::duration<double, std::milli>(previousAt - firstAt).count();
  for (std::size_t stage = 0; stage < previous.size(); ++stage) {
    EXPECT_NEAR((previous[stage] - first[stage]) * 8.0 / ms, 256.0, 25.6) << "stage " << stage << " over four seconds";
  }
}

}  // namespace
}  // namespace orun
