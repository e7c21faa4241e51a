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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "server/audio/CAudioMixer.h"
#include "server/audio/tests/AudioTestSupport.h"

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
  void Drain() {
    for (int c = 0; c < stations; ++c) {
      std::uint32_t bytes = kBlock * 2;
      world.sessions.Find(c)->Audio().SendRing()->Read(out, bytes);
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

// The calling thread's processor time, in microseconds: what a cycle cost
// without the time other programs of a busy machine took the core away.
double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Percentile(std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

void RunCycles(benchmark::State& state, MixWorld& w, orun::MixKernelLevel kernels, bool talking = true) {
  orun::CAudioMixer mixer(kBlock, kernels);
  orun::MixCycleResult result;
  std::vector<double> cycles, cpu;
  for (auto _ : state) {
    if (talking) w.Refill();
    const double cpuStart = ThreadCpuUs();
    const auto start = std::chrono::steady_clock::now();
    result = mixer.RunCycle(w.world.sessions, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    cpu.push_back(ThreadCpuUs() - cpuStart);
    state.SetIterationTime(took.count());
    cycles.push_back(took.count() * 1e6);
    w.Drain();
  }
  std::sort(cycles.begin(), cycles.end());
  std::sort(cpu.begin(), cpu.end());
  state.counters["median_us"] = Percentile(cycles, 0.5);
  state.counters["p99_us"] = Percentile(cycles, 0.99);
  state.counters["median_cpu_us"] = Percentile(cpu, 0.5);
  state.counters["p99_cpu_us"] = Percentile(cpu, 0.99);
  state.counters["distinct"] = result.distinctMixes;
  state.counters["outputs"] = result.outputTransfers;
  state.SetLabel(mixer.KernelName());
}

// Argument: the widest kernels allowed (2 AVX-512, 1 AVX2, 0 SSE2); the label names those that ran.
orun::MixKernelLevel KernelsOf(const benchmark::State& state) { return static_cast<orun::MixKernelLevel>(state.range(0)); }

// The workload that counts: 1,000 listeners x 10 talkers, gains of their own.
void BM_MixThousandListenersTenSourcesEach(benchmark::State& state) {
  RunCycles(state, World(1000, 1000, 10, false), KernelsOf(state));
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
