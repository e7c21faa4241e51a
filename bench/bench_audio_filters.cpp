// The clients' audio filters' own work, without sockets or devices:
//  - receive: one datagram of two PCM frames through rate check, sequencing,
//    decode into the play ring, then the play step to a device (items =
//    datagrams);
//  - play step alone: one 20 ms frame from the ring onto a mono or stereo
//    device (items = frames);
//  - transmit: one datagram's frames from the capture ring through the
//    talk-spurt state into a datagram (items = datagrams), with an encoder
//    that only copies, so the codecs' cost (bench_codecs) stays out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/CAudioRxPath.h"
#include "audio/CAudioTxPath.h"
#include "audio/CRxPlayback.h"
#include "audio/IAudioDatagramSink.h"
#include "audio/IAudioFrameEncoder.h"
#include "common/codec/CAudioCodec.h"
#include "common/net/AudioDatagram.h"
#include "common/net/CPacketRingBuffer.h"
#include "platform/audio/IAudioStream.h"

namespace {

constexpr std::uint32_t kRateHz = 16000;
// A fiftieth of a second: 16000 / 50 = 320 samples, or 640 bytes of 16-bit mono.
constexpr std::uint32_t kFrameSamples = kRateHz / 50;

// A device that has nothing to read and takes whatever is written, so that only the playback
// code's own cost is left.
class CNullStream final : public orun::IAudioStream {
 public:
  std::size_t ReadableBytes() override { return 0; }
  // A constant 4 * 320 = 1280 bytes, room for one 20 ms frame of 16-bit stereo; writing does not
  // use it up.
  std::size_t WritableBytes() override { return 4 * kFrameSamples; }
  // The comma expression sets got to 0 and then returns 0, a successful read of nothing.
  int Read(void*, std::size_t, std::size_t& got) override { return got = 0, 0; }
  int Write(const void* bytes, std::size_t length) override {
    // Keeps the compiler from dropping the work that produced the bytes, since nothing else here
    // reads them.
    benchmark::DoNotOptimize(bytes);
    written += length;
    return 0;
  }
  void SetNotify(std::function<void()>) override {}
  std::size_t written = 0;
};

class CNullSink final : public orun::IAudioDatagramSink {
 public:
  int Send(const std::uint8_t* bytes, std::uint32_t length) override {
    benchmark::DoNotOptimize(bytes);
    return static_cast<int>(length);
  }
};

class CCopyEncoder final : public orun::IAudioFrameEncoder {
 public:
  int Encode(const std::int16_t* samples, std::size_t count, std::uint8_t* output, std::size_t& length) override {
    // On entry length is the room in output, on return the bytes written. The smaller value keeps
    // the copy inside the buffer: 320 samples give 640 bytes if there is room for them.
    length = std::min(length, count * 2);
    std::memcpy(output, samples, length);
    return 1;
  }
  std::uint32_t FrameBytes() const override { return kFrameSamples * 2; }
  std::uint32_t ConvertedBytes() const override { return 0; }
};

// Each round puts two frames into the ring and makes two play steps, so the ring does not fill up
// over the iterations. Building the datagram is inside the timed loop and counts towards the
// result.
void BM_ReceiveDatagramAndPlay(benchmark::State& state) {
  orun::CAudioCodec codec(0);
  if (!codec.SetCodecAudioFormat(1, 2, kRateHz) || !codec.SetNativeAudioFormat(1, 2, kRateHz) || !codec.InitializeDecoder()) {
    state.SkipWithError("codec");
    return;
  }
  orun::CPacketRingBuffer ring(50000, "Receive");
  orun::CAudioRxPath path(ring);
  path.Start(codec, {}, kRateHz * 2, 0);
  CNullStream device;
  orun::CRxPlayback playback;
  playback.Attach(&device, nullptr, 0);
  const std::vector<std::int16_t> frame(kFrameSamples, 100);
  std::vector<std::uint8_t> datagram(orun::kMaxAudioDatagramBytes);
  // Runs on across datagrams, so the path sees consecutive packets; as a 16-bit value it wraps
  // from 65535 to 0 on long runs.
  std::uint16_t id = 1;
  std::uint64_t nowMs = 0;
  for (auto _ : state) {
    orun::CAudioDatagramWriter writer(3);
    for (int f = 0; f < 2; ++f) {
      (void)writer.AddFrame(id++, reinterpret_cast<const std::uint8_t*>(frame.data()), kFrameSamples * 2);
    }
    const std::uint32_t length = writer.Finish();
    std::memcpy(datagram.data(), writer.Data(), length);
    // Two frames of 20 ms: the clock advances by as much as the audio lasts, so the path sees
    // datagrams arriving at their natural rate.
    nowMs += 40;
    (void)path.Receive(datagram.data(), length, nowMs);
    (void)playback.Play(ring, false, 0);
    (void)playback.Play(ring, false, 0);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ReceiveDatagramAndPlay);

// One frame is written and one play step made per round, which keeps the ring level. The benchmark
// argument goes to Attach and selects the mono or stereo device.
void BM_PlayStepPerFrame(benchmark::State& state) {
  orun::CPacketRingBuffer ring(50000, "Receive");
  CNullStream device;
  orun::CRxPlayback playback;
  playback.Attach(&device, nullptr, static_cast<int>(state.range(0)));
  const std::vector<std::int16_t> frame(kFrameSamples, 100);
  for (auto _ : state) {
    (void)ring.Write(frame.data(), kFrameSamples * 2);
    (void)playback.Play(ring, false, 0);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PlayStepPerFrame)->Arg(0)->Arg(1);

void BM_TransmitDatagram(benchmark::State& state) {
  orun::CPacketRingBuffer ring(65536, "Transmit");
  CNullSink sink;
  CCopyEncoder encoder;
  orun::CAudioTxPath path(ring, sink);
  orun::TxPathSettings settings;
  settings.framesPerDatagram = static_cast<int>(state.range(0));
  path.Start(encoder, settings, 0);
  // Taken after Start, when the path has its encoder and its frames per datagram.
  ring.SetMinimumFill(path.MinimumFillBytes());
  const std::vector<std::int16_t> frame(kFrameSamples, 100);
  std::uint64_t nowMs = 0;
  for (auto _ : state) {
    for (int f = 0; f < settings.framesPerDatagram; ++f) (void)ring.Write(frame.data(), kFrameSamples * 2);
    // The simulated clock follows the audio written: one frame moves it by 20 ms, two frames by 40
    // ms.
    nowMs += 20u * static_cast<std::uint64_t>(settings.framesPerDatagram);
    path.Pump(nowMs);
    // Called with the same time as Pump and right after it, so the stop and keep-alive check is
    // part of the measured cost.
    path.SendStopOrKeepAlive(nowMs);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// An item is a datagram, so with Arg(2) each item carries twice the audio of Arg(1). Halve its
// time to compare the cost per frame.
BENCHMARK(BM_TransmitDatagram)->Arg(1)->Arg(2);

}  // namespace
