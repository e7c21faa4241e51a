// One 5 ms mix cycle at 48,000 Hz for 1 to 1,000 stations. The cycle must
// stay far inside its 5 ms, and an audience hearing the same talker must
// cost one mix, not one per listener.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "server/audio/CAudioMixer.h"
#include "server/audio/tests/AudioTestSupport.h"

namespace {

constexpr std::uint32_t kRateHz = 48000;
constexpr int kBlock = kRateHz / 200;

// stations sessions; talkers of them talk; listener i hears talkersPerListener talkers.
struct MixWorld {
  MixWorld(int stationCount, int talkerCount, int talkersPerListener, bool sameGains)
      : block(kBlock, 1000), talkers(talkerCount), stations(stationCount) {
    for (int c = 0; c < stations; ++c) orun::test::AudioSession(world, c, kRateHz);
    for (int c = 0; c < stations; ++c) {
      orun::CClientSession& s = *world.sessions.Find(c);
      for (int k = 0; k < talkersPerListener; ++k) {
        const int talker = (c + k + 1) % talkers;
        s.MixerMixSet().SetBit(static_cast<std::uint16_t>(talker));
        s.SetMixerGain(talker, sameGains ? orun::kNoSelectorGain : static_cast<std::int8_t>(c % 3 - 1));
      }
    }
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

void RunCycles(benchmark::State& state, MixWorld& w) {
  orun::CAudioMixer mixer(kBlock);
  orun::MixCycleResult result;
  for (auto _ : state) {
    w.Refill();
    result = mixer.RunCycle(w.world.sessions, nullptr);
    w.Drain();
  }
  state.counters["distinct"] = result.distinctMixes;
  state.counters["outputs"] = result.outputTransfers;
}

// Everyone hears station 0: one mix shared by the whole audience.
void BM_MixOneTalkerToEveryone(benchmark::State& state) {
  RunCycles(state, World(static_cast<int>(state.range(0)), 1, 1, true));
}
BENCHMARK(BM_MixOneTalkerToEveryone)->RangeMultiplier(10)->Range(1, 1000)->Unit(benchmark::kMicrosecond);

// Everyone talks and hears four others with gains of their own: every mix is distinct.
void BM_MixEveryoneHearsFourOthers(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  RunCycles(state, World(stations, stations, stations < 4 ? stations : 4, false));
}
BENCHMARK(BM_MixEveryoneHearsFourOthers)->RangeMultiplier(10)->Range(1, 1000)->Unit(benchmark::kMicrosecond);

}  // namespace
