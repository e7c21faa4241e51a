// Cost of one frame through each codec (encode and decode, as a session's
// send and receive threads do it), and of resampling one 5 ms block.
// Frames per second on one core are reported as items per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/codec/AudioFormat.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/CAudioConversion.h"

namespace {

void FillTone(std::vector<std::int16_t>& frame, double step, double& phase) {
  for (auto& sample : frame) sample = static_cast<std::int16_t>(8000 * std::sin(phase += step));
}

// Arguments: codec number, codec rate.
void BM_EncodeDecodeFrame(benchmark::State& state) {
  const int codec = static_cast<int>(state.range(0));
  const auto rate = static_cast<std::uint32_t>(state.range(1));
  orun::CAudioCodec sender(codec), receiver(codec);
  for (orun::CAudioCodec* channel : {&sender, &receiver}) {
    if (!channel->SetCodecAudioFormat(1, 2, rate) || !channel->SetNativeAudioFormat(1, 2, rate)) {
      state.SkipWithError("format refused");
      return;
    }
  }
  if (!sender.InitializeEncoder() || !receiver.InitializeDecoder()) {
    state.SkipWithError("codec refused");
    return;
  }
  const std::size_t samples = sender.GetNativeFrameSamples();
  std::vector<std::int16_t> frame(samples), out(samples + 16);
  std::vector<std::uint8_t> packet(4000);
  double phase = 0;
  const double step = 2 * M_PI * 440 / rate;
  for (auto _ : state) {
    FillTone(frame, step, phase);
    std::size_t length = packet.size(), count = 0;
    sender.Encode(frame.data(), samples, packet.data(), length);
    receiver.Decode(packet.data(), length, out.data(), out.size() * 2, count);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EncodeDecodeFrame)
    ->ArgNames({"codec", "rate"})
    ->Args({0, 16000})
    ->Args({9, 16000})
    ->Args({1, 8000})
    ->Args({1, 16000})
    ->Args({1, 32000})
    ->Args({2, 16000})
    ->Args({4, 8000})
    ->Args({5, 8000})
    ->Args({6, 8000})
    ->Args({7, 8000})
    ->Args({7, 16000})
    ->Args({7, 32000})
    ->Args({10, 8000})
    ->Args({10, 16000})
    ->Args({10, 32000})
    ->Args({10, 48000})
    ->Args({11, 16000})
    ->Args({11, 32000})
    ->Args({11, 48000});

// Arguments: input rate, output rate; one 5 ms block.
void BM_ResampleFiveMsBlock(benchmark::State& state) {
  const auto from = static_cast<std::uint32_t>(state.range(0));
  const auto to = static_cast<std::uint32_t>(state.range(1));
  orun::CAudioConversion converter(orun::ConversionKind::Linear16, static_cast<double>(to) / from, 1000);
  const std::size_t in = orun::CodecFrameSamples(from, 5);
  std::vector<std::int16_t> block(in), out(orun::CodecFrameSamples(to, 5) + 16);
  double phase = 0;
  FillTone(block, 2 * M_PI * 440 / from, phase);
  for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(block.data(), in, out.data(), out.size() * 2));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ResampleFiveMsBlock)
    ->ArgNames({"from", "to"})
    ->Args({8000, 16000})
    ->Args({16000, 8000})
    ->Args({16000, 32000})
    ->Args({16000, 48000})
    ->Args({48000, 16000})
    ->Args({32000, 48000})
    ->Args({44100, 16000});

}  // namespace
