// Two graphs on a private sound server: each finds the devices it is named,
// and a tone spoken into the first one's pipe microphone reaches the second
// one's pipe speaker over UDP on loopback.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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

void Configure(CAudioGraph& graph, const char* input, const char* output, CIpSocket2& socket) {
  graph.SetNativeAudioFormat(1, 2, Daemon::kRateHz);
  graph.SetInputDevice(1, input);
  graph.SetInputChannelFormat(0);
  graph.SetOutputDeviceName(output);
  graph.SetOutputChannelFormat(CAudioGraph::kHeadsetOutput, 0);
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

TEST(CAudioGraphTone, AGraphFindsItsNamedDevicesAndCarriesAToneToAnotherGraph) {
  Daemon daemon;
  CPulseAudio audio("orun-graph-test");
  const int speaker = open(daemon.SpeakerFifo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(speaker, 0);
  const int microphone = open(daemon.MicrophoneFifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(microphone, 0);
  test::CLoopbackAudioLink link;  // alice's socket sends to bob's
  CAudioGraph alice(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(alice, Daemon::kMicrophoneDescription, Daemon::kNullSinkDescription, link.Sender());
  CAudioGraph bob(audio, nullptr, AudioGraphProgram::Deskset);
  Configure(bob, Daemon::kNullSinkDescription, Daemon::kSpeakerDescription, link.Receiver());
  ASSERT_TRUE(test::WaitFor([&] { return alice.TxFilter()->IsCapturing(); }));

  test::CToneGenerator tone(kToneHz, Daemon::kRateHz, 8000);
  std::vector<std::int16_t> chunk(kChunkSamples);
  std::vector<std::int16_t> readBuffer(4096);
  std::vector<std::int16_t> heard;
  const Clock::time_point start = Clock::now();
  for (int i = 0; heard.size() < 6000 && Clock::now() - start < 10s; ++i) {
    if (i < 100) {
      std::this_thread::sleep_until(start + i * 20ms);
      tone.Fill(chunk.data(), chunk.size());
      (void)!write(microphone, chunk.data(), chunk.size() * 2);
    } else {
      pollfd readable{speaker, POLLIN, 0};
      poll(&readable, 1, 20);
    }
    const ssize_t got = read(speaker, readBuffer.data(), readBuffer.size() * 2);
    for (ssize_t s = 0; s < got / 2; ++s) {
      const std::int16_t v = readBuffer[static_cast<std::size_t>(s)];
      if (heard.empty() && std::abs(v) < 2000) continue;
      heard.push_back(v);
    }
  }
  close(microphone);
  close(speaker);
  ASSERT_GE(heard.size(), 4800u) << "the tone did not reach bob's speaker";
  const std::vector<std::int16_t> window(heard.begin() + 800, heard.begin() + 4800);
  // Most of the energy at the tone's frequency: on a loaded machine a late
  // stream adds clicks (0.6-0.8 measured at a load of 25 on 8 cores), while a
  // wrong rate or channel would leave almost none there.
  EXPECT_GT(test::ToneEnergyFraction(window, kToneHz, Daemon::kRateHz), 0.5);
}

}  // namespace
}  // namespace orun
