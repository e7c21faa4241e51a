// Cost of one frame through each codec (encode and decode, as a session's
// send and receive threads do it), and of resampling one 5 ms block with
// each resampler the conversion can use, with its quality: the share of a
// tone's energy left at the tone (tone_db, a tone-to-rest ratio) and, going
// down, how much of a tone above the new Nyquist frequency folds back
// (alias_db, against the tone's level; -135 means nothing came through).
// Frames per second on one core are reported as items per second. The
// input is made before the timing starts: only the codec or resampler is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cfenv>
#include <cmath>
#include <memory>
#include <vector>

#include "common/codec/AudioFormat.h"
#include "common/codec/CAudioCodec.h"
#include "common/codec/CAudioConversion.h"
#include "common/codec/tests/ToneAnalysis.h"
#include "platform/FlushDenormals.h"
#include "tools/load/MarkerTone.h"
#include "tools/station/StationStream.h"

namespace {

constexpr std::size_t kFrames = 50;  // a second of 20 ms frames, played round

// kFrames frames of a 440 Hz tone, one after the other.
std::vector<std::vector<std::int16_t>> ToneFrames(std::size_t samples, std::uint32_t rate, double frequencyHz = 440) {
  orun::test::CToneGenerator tone(frequencyHz, rate, 8000);
  std::vector<std::vector<std::int16_t>> frames(kFrames, std::vector<std::int16_t>(samples));
  for (auto& frame : frames) tone.Fill(frame.data(), samples);
  return frames;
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
  const auto frames = ToneFrames(samples, rate);
  std::vector<std::int16_t> out(samples + 16);
  std::vector<std::uint8_t> packet(4000);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::vector<std::int16_t>& frame = frames[next++ % kFrames];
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

// A session's channel: codec format at the station's rate, device format at
// the bus's, its encoder coding mixes. False (skipped) when the codec refuses either.
bool SetUpSessionChannel(benchmark::State& state, orun::CAudioCodec& channel, std::uint32_t stationRate, std::uint32_t busRate) {
  channel.SetEncodesMixes(true);
  if (!channel.SetCodecAudioFormat(1, 2, stationRate) || !channel.SetNativeAudioFormat(1, 2, busRate) || !channel.InitializeEncoder() ||
      !channel.InitializeDecoder()) {
    state.SkipWithError("codec refused");
    return false;
  }
  return true;
}

// Arguments: codec number, station rate, bus rate. One bus frame encoded, as
// the send path does for each listener's mix.
void BM_SessionEncode(benchmark::State& state) {
  const auto busRate = static_cast<std::uint32_t>(state.range(2));
  orun::CAudioCodec channel(static_cast<int>(state.range(0)));
  if (!SetUpSessionChannel(state, channel, static_cast<std::uint32_t>(state.range(1)), busRate)) return;
  const std::size_t samples = channel.GetNativeFrameSamples();
  const auto frames = ToneFrames(samples, busRate);
  std::vector<std::uint8_t> packet(4000);
  std::size_t next = 0;
  for (auto _ : state) {
    std::size_t length = packet.size();
    channel.Encode(frames[next++ % kFrames].data(), samples, packet.data(), length);
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Arguments as above. One station frame decoded to the bus rate, as the
// receive path does; the packets are encoded before the timing starts.
void BM_SessionDecode(benchmark::State& state) {
  const auto stationRate = static_cast<std::uint32_t>(state.range(1));
  const auto busRate = static_cast<std::uint32_t>(state.range(2));
  const int codec = static_cast<int>(state.range(0));
  orun::CAudioCodec station(codec), channel(codec);
  if (!SetUpSessionChannel(state, station, stationRate, stationRate) || !SetUpSessionChannel(state, channel, stationRate, busRate)) return;
  const std::size_t stationSamples = station.GetNativeFrameSamples();
  std::vector<std::vector<std::uint8_t>> packets;
  for (const auto& frame : ToneFrames(stationSamples, stationRate)) {
    std::vector<std::uint8_t> packet(4000);
    std::size_t length = packet.size();
    station.Encode(frame.data(), stationSamples, packet.data(), length);
    packet.resize(length);
    packets.push_back(std::move(packet));
  }
  std::vector<std::int16_t> out(2 * channel.GetNativeFrameSamples() + 16);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t>& packet = packets[next++ % kFrames];
    std::size_t count = 0;
    channel.Decode(packet.data(), packet.size(), out.data(), out.size() * 2, count);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// Arguments: sessions. One 5 ms Opus frame for each of that many sessions in
// turn, 48 kHz station and bus, as a send tick encodes every listener's mix:
// with 200 sessions each coder's state (some 43 kB) is cold when its turn
// comes, with one it stays in the cache.
void BM_SessionsEncodeInTurn(benchmark::State& state) {
  const auto sessions = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<orun::CAudioCodec>> channels;
  for (std::size_t i = 0; i < sessions; ++i) {
    channels.push_back(std::make_unique<orun::CAudioCodec>(11));
    if (!SetUpSessionChannel(state, *channels.back(), 48000, 48000)) return;
  }
  const std::size_t samples = channels.front()->GetNativeFrameSamples();
  const auto frames = ToneFrames(samples, 48000);
  std::vector<std::uint8_t> packet(4000);
  std::size_t next = 0;
  for (auto _ : state) {
    std::size_t length = packet.size();
    // Each session hears the tone go on from one turn to its next.
    channels[next % sessions]->Encode(frames[next / sessions % kFrames].data(), samples, packet.data(), length);
    ++next;
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_SessionsEncodeInTurn)->ArgName("sessions")->Arg(1)->Arg(200);

BENCHMARK(BM_SessionEncode)->ArgNames({"codec", "station", "bus"})->ArgsProduct({{11}, {48000, 32000, 16000}, {48000}})->Args({10, 48000, 48000})->Args({9, 32000, 32000});
BENCHMARK(BM_SessionDecode)->ArgNames({"codec", "station", "bus"})->ArgsProduct({{11}, {48000, 32000, 16000}, {48000}});

// The calling thread's floating-point mode, given back at the end of a scope.
struct FloatModeKept {
  std::fenv_t mode{};
  FloatModeKept() { std::fegetenv(&mode); }
  ~FloatModeKept() { std::fesetenv(&mode); }
  FloatModeKept(const FloatModeKept&) = delete;
  FloatModeKept& operator=(const FloatModeKept&) = delete;
};

// Arguments: codec (Opus 20 or 5 ms), stations, flushed. The stations are
// in groups of ten that all talk, each hearing the nine others of its group
// (the load harness's audio mode), at 48 kHz. One iteration is Crossbar's
// codec work for one frame's round: each station's frame decoded by its
// session's channel, then each listener's mix of the nine others encoded by
// the same channel. Every mix differs, so nothing can be encoded once for
// several listeners; with many stations each coder's state is cold when its
// turn comes, as in the server. The stations send the harness's tone
// markers, coded as a station codes them, each at a phase of its own.
// flushed: denormals flushed to zero, as on the server's audio threads (0
// shows what that saves). Counters: decoding and encoding per frame, and the
// cores the codec alone needs for that many stations, beside the goal for
// the whole server.
void BM_TalkingGroupsCodecRound(benchmark::State& state) {
  const FloatModeKept kept;  // for the benchmarks after this one
  if (state.range(2)) orun::FlushDenormalsOnCurrentThread();  // as the server's audio threads do
  constexpr int kGroup = 10;
  constexpr std::uint32_t kRate = 48000;
  const int codec = static_cast<int>(state.range(0));
  const int frameMs = codec == 10 ? 20 : 5;
  const int periodFrames = orun::kTonePeriodMs / frameMs;
  // The goals for the whole server with 200 such stations.
  const double goalCoresFor200 = codec == 10 ? 0.9 : 1.5;
  const int stations = static_cast<int>(state.range(1)) / kGroup * kGroup;
  // Each slot's stream, a tone period of packets from a station's encoder
  // that has settled into the cycle (its second period).
  std::vector<std::vector<std::vector<std::uint8_t>>> streams(kGroup);
  for (int slot = 0; slot < kGroup; ++slot) {
    const char* error = "";
    const auto station = orun::MakeStationCodec(orun::StationStream{codec, kRate, 1, 0}, error);
    if (!station) {
      state.SkipWithError(error);
      return;
    }
    std::vector<std::int16_t> frame(station->GetNativeFrameSamples());
    // Phases about 12 ms apart: a group's bursts fill half the period and
    // leave the rest silent, as the load harness's groups do.
    const int phase = slot * 12 / frameMs;
    for (int n = 0; n < 2 * periodFrames; ++n) {
      const auto ms = static_cast<std::uint64_t>(n + phase) * static_cast<std::uint64_t>(frameMs);
      orun::WriteToneFrame(frame.data(), frame.size(), kRate, slot, ms);
      std::vector<std::uint8_t> packet(orun::CAudioCodec::kMaxPayloadBytes);
      std::size_t length = packet.size();
      (void)station->Encode(frame.data(), frame.size(), packet.data(), length);
      packet.resize(length);
      if (n >= periodFrames) streams[static_cast<std::size_t>(slot)].push_back(std::move(packet));
    }
  }
  std::vector<std::unique_ptr<orun::CAudioCodec>> sessions;
  for (int i = 0; i < stations; ++i) {
    sessions.push_back(std::make_unique<orun::CAudioCodec>(codec));
    if (!SetUpSessionChannel(state, *sessions.back(), kRate, kRate)) return;
  }
  if (sessions.empty()) {
    state.SkipWithError("no stations");
    return;
  }
  const std::size_t samples = sessions.front()->GetNativeFrameSamples();
  std::vector<std::vector<std::int16_t>> decoded(sessions.size(), std::vector<std::int16_t>(2 * samples));
  std::vector<std::int32_t> sum(samples);
  std::vector<std::int16_t> mix(samples);
  std::vector<std::uint8_t> packet(orun::CAudioCodec::kMaxPayloadBytes);
  using Clock = std::chrono::steady_clock;
  Clock::duration decoding{}, encoding{};
  std::size_t round = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      const auto& stream = streams[i % kGroup][round % static_cast<std::size_t>(periodFrames)];
      std::size_t count = 0;
      sessions[i]->Decode(stream.data(), stream.size(), decoded[i].data(), decoded[i].size() * 2, count);
    }
    const auto decodedAt = Clock::now();
    decoding += decodedAt - start;
    Clock::duration coding{};
    for (std::size_t listener = 0; listener < sessions.size(); ++listener) {
      // Mixed outside the timing: the mixer's own cost is bench_mixer's.
      const std::size_t first = listener / kGroup * kGroup;
      std::fill(sum.begin(), sum.end(), 0);
      for (std::size_t talker = first; talker < first + kGroup; ++talker)
        if (talker != listener)
          for (std::size_t s = 0; s < samples; ++s) sum[s] += decoded[talker][s];
      for (std::size_t s = 0; s < samples; ++s) mix[s] = static_cast<std::int16_t>(std::clamp(sum[s], -32768, 32767));
      const auto encodeStart = Clock::now();
      std::size_t length = packet.size();
      sessions[listener]->Encode(mix.data(), samples, packet.data(), length);
      coding += Clock::now() - encodeStart;
      benchmark::DoNotOptimize(length);
    }
    encoding += coding;
    state.SetIterationTime(std::chrono::duration<double>(decodedAt - start + coding).count());
    ++round;
  }
  const double frames = static_cast<double>(state.iterations()) * static_cast<double>(sessions.size());
  const double decodeUs = std::chrono::duration<double, std::micro>(decoding).count() / frames;
  const double encodeUs = std::chrono::duration<double, std::micro>(encoding).count() / frames;
  state.counters["decode_us"] = decodeUs;
  state.counters["encode_us"] = encodeUs;
  // Each station: one frame decoded and one encoded every frame time.
  state.counters["codec_cores"] = (decodeUs + encodeUs) * static_cast<double>(sessions.size()) / (frameMs * 1000.0);
  if (stations == 200) state.counters["goal_cores"] = goalCoresFor200;
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_TalkingGroupsCodecRound)
    ->ArgNames({"codec", "stations", "flushed"})
    ->ArgsProduct({{10, 11}, {200}, {1}})
    ->Args({11, 200, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// dB of the tone against the rest of a converted signal (noise, images, aliases).
double ToneToRestDb(const std::vector<std::int16_t>& signal, double frequencyHz, std::uint32_t rate) {
  const double fraction = orun::test::ToneEnergyFraction(signal, frequencyHz, rate);
  return 10 * std::log10(fraction / std::max(1e-12, 1 - fraction));
}

// Runs frames of the input rate through a conversion; what came out after the first ten.
std::vector<std::int16_t> Converted(orun::CAudioConversion& converter, const std::vector<std::vector<std::int16_t>>& frames,
                                    std::size_t outSamples) {
  std::vector<std::int16_t> out(outSamples + 16), all;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::size_t bytes = converter.Convert(frames[i].data(), frames[i].size(), out.data(), out.size() * 2);
    if (i >= 10) all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bytes / 2));
  }
  return all;
}

// Arguments: input rate, output rate, engine (0 none: ratio 2 or 0.5 repeats or drops, 1 libsamplerate sinc,
// 2 SpeexDSP); one 5 ms block.
void BM_ResampleFiveMsBlock(benchmark::State& state) {
  const auto from = static_cast<std::uint32_t>(state.range(0));
  const auto to = static_cast<std::uint32_t>(state.range(1));
  const auto engine = static_cast<orun::ResamplerEngine>(state.range(2));
  const double ratio = static_cast<double>(to) / from;
  orun::CAudioConversion converter(orun::ConversionKind::Linear16, ratio, 1000, engine);
  if (converter.Engine() != engine) {
    state.SkipWithError("engine not available for this ratio");
    return;
  }
  const std::size_t in = orun::CodecFrameSamples(from, 5), outSamples = orun::CodecFrameSamples(to, 5);
  const auto frames = ToneFrames(in, from);
  std::vector<std::int16_t> out(outSamples + 16);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::vector<std::int16_t>& block = frames[next++ % kFrames];
    benchmark::DoNotOptimize(converter.Convert(block.data(), in, out.data(), out.size() * 2));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel(engine == orun::ResamplerEngine::Speex  ? "speexdsp"
                 : engine == orun::ResamplerEngine::Sinc ? "libsamplerate"
                                                         : "repeat or drop");

  // Quality, outside the timing: a 1 kHz tone, and going down a tone 20 %
  // above the output's Nyquist frequency, which should not come through.
  orun::CAudioConversion tone(orun::ConversionKind::Linear16, ratio, 1000, engine);
  state.counters["tone_db"] = ToneToRestDb(Converted(tone, ToneFrames(in, from, 1000), outSamples), 1000, to);
  if (to < from) {
    const double high = 0.6 * to;
    orun::CAudioConversion alias(orun::ConversionKind::Linear16, ratio, 1000, engine);
    const double rms = orun::test::Rms(Converted(alias, ToneFrames(in, from, high), outSamples));
    state.counters["alias_db"] = 20 * std::log10(std::max(rms, 1e-3) / (8000 / std::sqrt(2.0)));
  }
}
BENCHMARK(BM_ResampleFiveMsBlock)
    ->ArgNames({"from", "to", "engine"})
    ->ArgsProduct({{8000}, {32000, 48000}, {1, 2}})
    ->ArgsProduct({{32000, 48000}, {8000}, {1, 2}})
    ->ArgsProduct({{16000}, {48000}, {1, 2}})
    ->ArgsProduct({{48000}, {16000, 32000}, {1, 2}})
    ->ArgsProduct({{32000}, {48000}, {1, 2}})
    ->Args({44100, 16000, 1})
    ->Args({16000, 32000, 0})
    ->Args({32000, 16000, 0});

}  // namespace
