// One 5 ms mix cycle for up to 1,000 stations. The cycle must stay far
// inside its 5 ms: the workload that counts is 1,000 listeners each hearing
// 10 talkers with gains of their own at 32,000 Hz (no two mixes alike),
// timed cycle by cycle with the refill of the receive rings and the
// draining of the send rings left outside the timed region; the median and
// the 99th percentile of the cycles are reported in microseconds, of wall
// time and of the thread's processor time (on a busy machine the first
// includes the time others held the core). An
// audience hearing the same talker must cost one mix, not one per listener;
// the plan a hand-over builds is timed too, and so is the cycle of 1,000
// logged-in stations of which none talks (what an idle server pays).
//
// Beside the mixer, the same run times a plain reference: the same sums
// for the same listeners in the simplest loops, vectorised by the compiler
// for this processor, once over compact sources, once over sources as far
// apart as the receive rings' blocks (filled once, so read from colder
// memory than the mixer's), and once with the mixer's own hand-over: each
// talker's block copied out of its receive ring, refilled just before as
// for the mixer, and each listener's sums put into its send ring, with the
// mixer's prefetching (ref_rings_cpu_us, x_ref_rings: the like-for-like
// comparison). Its results, from the array and from the send rings, must
// equal the mixer's bit for bit. The references run between the mixer's
// cycles, so each cycle finds the caches as they left them: the mixer's
// figures are not comparable with those of a run without them, or with
// other references (this bench before 18 December 2026). The reference is
// the widest this processor has, by its features (ref_cpu_us; on a processor with AVX-512, the AVX2 one is
// timed beside it: ref_avx2_cpu_us, x_ref_avx2). The ratio of the mixer's median processor time to
// the reference's (x_ref, x_ref_spread, x_ref_rings) says how far the mixer is from
// what the machine can do, whatever the machine and however busy it is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "server/audio/CAudioMixer.h"
#include "server/audio/tests/AudioTestSupport.h"
#include "server/session/BitSetWalk.h"
#include "bench/ThreadCpuTime.h"

namespace {

constexpr std::uint32_t kRateHz = 32000;
constexpr int kBlock = kRateHz / 200;

// stations sessions; the first talkerCount talk; listener i hears talkersPerListener talkers.
struct MixWorld {
  MixWorld(int stationCount, int talkerCount, int talkersPerListener, bool sameGains)
      : block(kBlock), talkers(talkerCount), stations(stationCount) {
    for (int i = 0; i < kBlock; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * 797) % 4000 - 2000);
    for (int c = 0; c < stations; ++c) orun::test::AudioSession(world, c, kRateHz);
    for (int c = 0; c < stations; ++c) {
      orun::CClientSession& s = *world.sessions.Find(c);
      s.OutputShift() = static_cast<std::int8_t>(c % 2);
      for (int k = 0; k < talkersPerListener; ++k) {
        const int talker = (c + k * 7 + 1) % talkers;
        s.MixerMixSet().SetBit(static_cast<std::uint16_t>(talker));
        s.SetMixerGain(talker, sameGains ? orun::kNoSelectorGain : static_cast<std::int8_t>((c + k) % 5 - 2));
      }
    }
    orun::test::HandOverToMixer(world);
  }
  void Refill() {
    for (int c = 0; c < talkers; ++c) {
      orun::CPacketRingBuffer& ring = *world.sessions.Find(c)->Audio().ReceiveRing();
      ring.Write(block.data(), kBlock * 2);
      ring.StartOutput();
    }
  }
  // mixed: when given, every listener's block, one after another.
  void Drain(std::vector<std::int16_t>* mixed = nullptr) {
    for (int c = 0; c < stations; ++c) {
      std::uint32_t bytes = kBlock * 2;
      world.sessions.Find(c)->Audio().SendRing()->Read(out, bytes);
      if (mixed) mixed->insert(mixed->end(), out, out + bytes / 2);
    }
  }
  orun::test::CSessionWorld world;
  std::vector<std::int16_t> block;
  int talkers;
  int stations;
  std::int16_t out[kBlock] = {};
};

// Benchmark calls its function several times per argument: each world (up
// to 1,000 sessions) is built and warmed once.
MixWorld& World(int stations, int talkers, int talkersPerListener, bool sameGains) {
  static std::map<std::tuple<int, int, int, bool>, std::unique_ptr<MixWorld>> worlds;
  auto& w = worlds[{stations, talkers, talkersPerListener, sameGains}];
  if (!w) {
    w = std::make_unique<MixWorld>(stations, talkers, talkersPerListener, sameGains);
    // Once round every ring first, so that the timing is the steady state and
    // not the first touch of the rings' pages.
    orun::CAudioMixer mixer(kBlock);
    for (int i = 0; i < 300; ++i) {
      w->Refill();
      mixer.RunCycle(w->world.sessions, nullptr);
      w->Drain();
    }
  }
  return *w;
}

// The reference's view of the mix: per listener its sources and their
// shifts (the talker's input shift plus the listener's gain for it), and
// its output shift, read once as the mixer's plan is.
struct ReferencePlan {
  struct Input {
    int talker;
    int shift;
  };
  std::vector<int> first;  // per listener, its first input; one more at the end
  std::vector<Input> inputs;
  std::vector<int> outputShift;

  explicit ReferencePlan(MixWorld& w) {
    auto bound = [](int shift) { return std::clamp(shift, -16, 16); };
    for (int c = 0; c < w.stations; ++c) {
      orun::CClientSession& listener = *w.world.sessions.Find(c);
      first.push_back(static_cast<int>(inputs.size()));
      orun::ForEachSetBit(listener.MixerMixSet(), [&](int talker) {
        if (talker >= w.talkers) return;
        int shift = w.world.sessions.Find(talker)->InputShift().load();
        const std::int8_t gain = listener.MixerGain(talker);
        if (gain > orun::kNoSelectorGain) shift += gain;
        inputs.push_back({talker, bound(shift)});
      });
      outputShift.push_back(bound(listener.OutputShift().load()));
    }
    first.push_back(static_cast<int>(inputs.size()));
  }
};

// Where the reference puts listener l's block: one array for all listeners.
struct ArrayOut {
  std::int16_t* out;
  void Ahead(const ReferencePlan& /*plan*/, int /*l*/) const {}
  std::int16_t* Begin(int l) const { return out + static_cast<std::ptrdiff_t>(l) * kBlock; }
  void End(int /*l*/) const {}
};

// The plainest loops for one cycle: 32-bit sums (enough for this
// workload's shifts), then the output shift and the clip. Compiled once
// for each width below, into each of them.
template <class Out>
__attribute__((always_inline)) inline void ReferenceLoops(const ReferencePlan& plan, const std::int16_t* const* sources,
                                                          Out& out) {
  const int listeners = static_cast<int>(plan.outputShift.size());
  for (int l = 0; l < listeners; ++l) {
    out.Ahead(plan, l);
    std::int32_t sum[kBlock] = {};
    for (int k = plan.first[static_cast<std::size_t>(l)]; k < plan.first[static_cast<std::size_t>(l) + 1]; ++k) {
      const ReferencePlan::Input& input = plan.inputs[static_cast<std::size_t>(k)];
      const std::int16_t* s = sources[input.talker];
      if (input.shift >= 0) {
        for (int i = 0; i < kBlock; ++i) sum[i] += static_cast<std::int32_t>(s[i]) << input.shift;
      } else {
        for (int i = 0; i < kBlock; ++i) sum[i] += static_cast<std::int32_t>(s[i]) >> -input.shift;
      }
    }
    const int shift = plan.outputShift[static_cast<std::size_t>(l)];
    std::int16_t* o = out.Begin(l);
    for (int i = 0; i < kBlock; ++i) {
      const std::int32_t v = shift >= 0 ? sum[i] << shift : sum[i] >> -shift;
      o[i] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
    out.End(l);
  }
}

// The rings' hand-over as the mixer's cycle has it, done plainly: each
// talker's block copied out of its receive ring, each listener's block
// summed into its send ring (into the ring's own space where the block
// fits before the ring's end, else through a block of its own). Both walks
// prefetch as the mixer's do, at its distances: a ring's state kMidAhead
// rings ahead, then kNearAhead ahead the bytes it reads or writes and, for
// a listener, the first line of each source it will add.
struct RingHandOver {
  static constexpr std::size_t kMidAhead = 8;
  static constexpr std::size_t kNearAhead = 4;
  static constexpr std::uint32_t kBlockBytes = kBlock * 2;

  explicit RingHandOver(MixWorld& w) : copies(static_cast<std::size_t>(w.talkers) * kBlock) {
    for (int c = 0; c < w.talkers; ++c) {
      receive.push_back(w.world.sessions.Find(c)->Audio().ReceiveRing());
      sources.push_back(copies.data() + static_cast<std::ptrdiff_t>(c) * kBlock);
    }
    for (int c = 0; c < w.stations; ++c) send.push_back(w.world.sessions.Find(c)->Audio().SendRing());
  }
  void CopyIn() {
    const std::size_t count = receive.size();
    for (std::size_t t = 0; t < count; ++t) {
      if (t + kMidAhead < count) receive[t + kMidAhead]->Prefetch();
      if (t + kNearAhead < count) receive[t + kNearAhead]->PrefetchRead(kBlockBytes);
      std::uint32_t bytes = kBlockBytes;
      receive[t]->Read(copies.data() + t * kBlock, bytes);
    }
  }
  void Ahead(const ReferencePlan& plan, int l) const {
    const auto at = static_cast<std::size_t>(l);
    if (at + kMidAhead < send.size()) send[at + kMidAhead]->Prefetch();
    if (at + kNearAhead >= send.size()) return;
    send[at + kNearAhead]->PrefetchWrite(kBlockBytes);
    for (int k = plan.first[at + kNearAhead]; k < plan.first[at + kNearAhead + 1]; ++k)
      __builtin_prefetch(sources[static_cast<std::size_t>(plan.inputs[static_cast<std::size_t>(k)].talker)]);
  }
  std::int16_t* Begin(int l) {
    space = static_cast<std::int16_t*>(send[static_cast<std::size_t>(l)]->WriteSpace(kBlockBytes));
    return space != nullptr ? space : spare;
  }
  void End(int l) {
    orun::CPacketRingBuffer& ring = *send[static_cast<std::size_t>(l)];
    (void)(space != nullptr ? ring.CommitWrite(kBlockBytes) : ring.Write(spare, kBlockBytes));
  }
  std::vector<orun::CPacketRingBuffer*> receive, send;
  std::vector<std::int16_t> copies;
  std::vector<const std::int16_t*> sources;
  std::int16_t* space = nullptr;
  std::int16_t spare[kBlock] = {};
};

using ReferenceCycle = void (*)(const ReferencePlan&, const std::int16_t* const*, std::int16_t*);
using RingReferenceCycle = void (*)(const ReferencePlan&, RingHandOver&);

// In full 512-bit lanes (the compiler's own choice for AVX-512 is often 256).
#define ORUN_REFERENCE_CYCLES(suffix, attributes)                                                             \
  attributes void ReferenceCycle##suffix(const ReferencePlan& plan, const std::int16_t* const* sources,       \
                                         std::int16_t* out) {                                                  \
    ArrayOut array{out};                                                                                       \
    ReferenceLoops(plan, sources, array);                                                                      \
  }                                                                                                            \
  attributes void RingReferenceCycle##suffix(const ReferencePlan& plan, RingHandOver& rings) {                \
    rings.CopyIn();                                                                                            \
    ReferenceLoops(plan, rings.sources.data(), rings);                                                         \
  }
ORUN_REFERENCE_CYCLES(Avx512,
                      __attribute__((target("avx2,avx512f,avx512bw,avx512vl,prefer-vector-width=512"), optimize("O3"))))
ORUN_REFERENCE_CYCLES(Avx2, __attribute__((target("avx2"), optimize("O3"))))
ORUN_REFERENCE_CYCLES(Sse2, __attribute__((optimize("O3"))))
#undef ORUN_REFERENCE_CYCLES

// The widest reference this processor runs, chosen by its features (not by
// its model, which a clone for one model's name would need), and the AVX2
// one beside it.
struct ReferenceKernel {
  ReferenceCycle cycle;
  RingReferenceCycle rings;
  const char* name;
};
ReferenceKernel BestReference() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
    return {ReferenceCycleAvx512, RingReferenceCycleAvx512, "avx512"};
  if (__builtin_cpu_supports("avx2")) return {ReferenceCycleAvx2, RingReferenceCycleAvx2, "avx2"};
  return {ReferenceCycleSse2, RingReferenceCycleSse2, "sse2"};
}
ReferenceKernel Avx2Reference() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? ReferenceKernel{ReferenceCycleAvx2, RingReferenceCycleAvx2, "avx2"}
                                        : ReferenceKernel{nullptr, nullptr, ""};
}

// The reference's sources: compact (each talker's block after the one
// before) or spread as the receive rings are (each talker's block in a
// ring-sized stretch of its own, the place moving on every cycle).
struct ReferenceSources {
  static constexpr std::size_t kRingBlocks = 280;  // 1,400 ms of 5 ms blocks, as a receive ring holds

  ReferenceSources(const MixWorld& w, bool spread)
      : stride(spread ? kRingBlocks * kBlock : kBlock),
        samples(static_cast<std::size_t>(w.talkers) * stride),
        pointers(static_cast<std::size_t>(w.talkers)) {
    for (std::size_t at = 0; at + kBlock <= samples.size(); at += kBlock)
      std::copy(w.block.begin(), w.block.end(), samples.begin() + static_cast<std::ptrdiff_t>(at));
    Next();
  }
  void Next() {
    const std::size_t blocks = stride / kBlock;
    const std::size_t at = (cycle++ % blocks) * kBlock;
    for (std::size_t t = 0; t < pointers.size(); ++t) pointers[t] = samples.data() + t * stride + at;
  }
  std::size_t stride;
  std::vector<std::int16_t> samples;
  std::vector<const std::int16_t*> pointers;
  std::size_t cycle = 0;
};

using orun::bench::ThreadCpuUs;

double Percentile(std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

// withReference: each cycle also runs the reference on both kinds of
// sources (outside the timed region), checked against the mixer once.
void RunCycles(benchmark::State& state, MixWorld& w, orun::MixKernelLevel kernels, bool talking = true,
               bool withReference = false) {
  orun::CAudioMixer mixer(kBlock, kernels);
  orun::MixCycleResult result;
  std::vector<double> cycles, cpu, compact, spread, rings;
  std::unique_ptr<ReferencePlan> plan;
  std::unique_ptr<ReferenceSources> compactSources, spreadSources;
  std::unique_ptr<RingHandOver> handOver;
  std::vector<std::int16_t> reference, mixed, handedOver;
  if (withReference) {
    plan = std::make_unique<ReferencePlan>(w);
    compactSources = std::make_unique<ReferenceSources>(w, false);
    spreadSources = std::make_unique<ReferenceSources>(w, true);
    handOver = std::make_unique<RingHandOver>(w);
    reference.resize(static_cast<std::size_t>(w.stations) * kBlock);
  }
  bool checked = !withReference;
  const ReferenceKernel best = BestReference();
  const ReferenceKernel avx2 = Avx2Reference();
  std::vector<double> compactAvx2;
  for (auto _ : state) {
    if (talking) w.Refill();
    const double cpuStart = ThreadCpuUs();
    const auto start = std::chrono::steady_clock::now();
    result = mixer.RunCycle(w.world.sessions, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    cpu.push_back(ThreadCpuUs() - cpuStart);
    state.SetIterationTime(took.count());
    cycles.push_back(took.count() * 1e6);
    w.Drain(checked ? nullptr : &mixed);
    if (!withReference) continue;
    // The same rings, refilled just after the mixer's drain: they are at
    // least as warm as the mixer found them (the plain references below
    // run between this and the next cycle), so the ratio never flatters
    // the mixer.
    w.Refill();
    const double ringsAt = ThreadCpuUs();
    best.rings(*plan, *handOver);
    rings.push_back(ThreadCpuUs() - ringsAt);
    w.Drain(checked ? nullptr : &handedOver);
    if (!checked && mixed != handedOver) {
      state.SkipWithError("the reference through the rings and the mixer differ");
      break;
    }
    // Processor time, as the ratio's other side: on a busy machine the
    // wall time of either includes whatever else held the core.
    auto time = [&](ReferenceCycle cycle, ReferenceSources& sources, std::vector<double>& into) {
      sources.Next();
      const double at = ThreadCpuUs();
      cycle(*plan, sources.pointers.data(), reference.data());
      into.push_back(ThreadCpuUs() - at);
    };
    if (avx2.cycle != nullptr && avx2.cycle != best.cycle) {
      time(avx2.cycle, *compactSources, compactAvx2);
      if (!checked && mixed != reference) {
        state.SkipWithError("the AVX2 reference and the mixer differ");
        break;
      }
    }
    time(best.cycle, *compactSources, compact);
    if (!checked && mixed != reference) {
      state.SkipWithError("the reference and the mixer differ");
      break;
    }
    time(best.cycle, *spreadSources, spread);
    checked = true;
  }
  std::sort(cycles.begin(), cycles.end());
  std::sort(cpu.begin(), cpu.end());
  std::sort(compact.begin(), compact.end());
  std::sort(spread.begin(), spread.end());
  std::sort(compactAvx2.begin(), compactAvx2.end());
  std::sort(rings.begin(), rings.end());
  if (withReference && !rings.empty()) {
    const double median = Percentile(cpu, 0.5);
    state.counters["ref_cpu_us"] = Percentile(compact, 0.5);
    state.counters["ref_spread_cpu_us"] = Percentile(spread, 0.5);
    state.counters["ref_rings_cpu_us"] = Percentile(rings, 0.5);
    state.counters["x_ref"] = median / Percentile(compact, 0.5);
    state.counters["x_ref_spread"] = median / Percentile(spread, 0.5);
    state.counters["x_ref_rings"] = median / Percentile(rings, 0.5);
    // Beside the widest: the AVX2 reference, on a processor that has more.
    if (!compactAvx2.empty()) {
      state.counters["ref_avx2_cpu_us"] = Percentile(compactAvx2, 0.5);
      state.counters["x_ref_avx2"] = median / Percentile(compactAvx2, 0.5);
    }
  }
  state.counters["median_us"] = Percentile(cycles, 0.5);
  state.counters["p99_us"] = Percentile(cycles, 0.99);
  state.counters["median_cpu_us"] = Percentile(cpu, 0.5);
  state.counters["p99_cpu_us"] = Percentile(cpu, 0.99);
  state.counters["distinct"] = result.distinctMixes;
  state.counters["outputs"] = result.outputTransfers;
  state.SetLabel(withReference ? std::string(mixer.KernelName()) + ", reference " + best.name : mixer.KernelName());
}

// Argument: the widest kernels allowed (2 AVX-512, 1 AVX2, 0 SSE2); the label names those that ran.
orun::MixKernelLevel KernelsOf(const benchmark::State& state) { return static_cast<orun::MixKernelLevel>(state.range(0)); }

// The workload that counts: 1,000 listeners x 10 talkers, gains of their own.
void BM_MixThousandListenersTenSourcesEach(benchmark::State& state) {
  RunCycles(state, World(1000, 1000, 10, false), KernelsOf(state), true, true);
}
BENCHMARK(BM_MixThousandListenersTenSourcesEach)->ArgName("level")->Arg(2)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same stations, silent: every receive ring has run dry and stopped.
void BM_MixThousandSilentStations(benchmark::State& state) {
  RunCycles(state, World(1000, 1000, 9, false), orun::MixKernelLevel::Avx512, false);
}
// A cycle this short would take millions of iterations to fill the minimum
// time: a fixed count bounds the run.
BENCHMARK(BM_MixThousandSilentStations)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Everyone hears station 0: one mix shared by the whole audience.
void BM_MixOneTalkerToEveryone(benchmark::State& state) {
  RunCycles(state, World(static_cast<int>(state.range(0)), 1, 1, true), orun::MixKernelLevel::Avx512);
}
BENCHMARK(BM_MixOneTalkerToEveryone)->RangeMultiplier(10)->Range(1, 1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The plan a hand-over builds for the workload above (under the mixer's mutex).
void BM_BuildMixPlan(benchmark::State& state) {
  MixWorld& w = World(1000, 1000, 10, false);
  for (auto _ : state) w.world.sessions.SpareMixPlan().Build(w.world.sessions, orun::CMixPlan::Sets::Handover);
}
BENCHMARK(BM_BuildMixPlan)->Unit(benchmark::kMicrosecond);

}  // namespace
