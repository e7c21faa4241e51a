// One data-processing pass over N connected clients (1 to 1,000): each talks
// to a party line and listens to another, so every listener hears a few
// talkers. A quiet pass (nothing changed) is the common case every 25 ms; a
// pass after one talk key press shows the incremental cost of a change.
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>

#include "common/log/TraceCode.h"
#include "server/session/CDataProcessingPass.h"
#include "server/session/ControlMutexes.h"
#include "server/session/tests/SessionTestSupport.h"

namespace {

using namespace orun;

class CBenchWorld : public test::CSessionWorld {
 public:
  explicit CBenchWorld(int clients) {
    for (int pl = 0; pl < kMaxPartyLines; ++pl) partyLines[pl] = AddPartyLine();
    for (int c = 0; c < clients; ++c) AddClient(c, 10, "C" + std::to_string(c));
    (void)ownControl.Create();
    (void)mixerControl.Create();
    pass.Start();
    for (int c = 0; c < clients; ++c) {
      CClientSession& s = Connected(c);
      (void)s.SetTalkListen(kTalkOn, partyLines[c % kMaxPartyLines]);
      (void)s.SetTalkListen(kListenOn, partyLines[(c + 1) % kMaxPartyLines]);
    }
    for (int i = 0; i < 4; ++i) (void)pass.Run();
  }
  ~CBenchWorld() { pass.Stop(); }

  std::int16_t partyLines[kMaxPartyLines] = {};
  CControlMutex ownControl{"Bench Data Processing", kTraceDataProcessing};
  CControlMutex mixerControl{"Bench Mixer", kTraceAudioMixer};
  std::atomic<bool> filterChanged{false};
  CDataProcessingPass pass{environment, ownControl, mixerControl, filterChanged};
};

// Worlds are made once per size: the library calls each benchmark several
// times while it finds its iteration count.
CBenchWorld& WorldOf(std::int64_t clients) {
  static std::map<std::int64_t, std::unique_ptr<CBenchWorld>> worlds;
  auto& world = worlds[clients];
  if (!world) world = std::make_unique<CBenchWorld>(static_cast<int>(clients));
  return *world;
}

void BM_QuietPass(benchmark::State& state) {
  CBenchWorld& world = WorldOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(world.pass.Run());
  state.counters["clients"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_QuietPass)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PassAfterOneTalkChange(benchmark::State& state) {
  CBenchWorld& world = WorldOf(state.range(0));
  CClientSession& talker = *world.sessions.Find(0);
  bool on = false;
  for (auto _ : state) {
    state.PauseTiming();
    (void)talker.SetTalkListen(on ? kTalkOn : kTalkOff, world.partyLines[0]);
    on = !on;
    state.ResumeTiming();
    benchmark::DoNotOptimize(world.pass.Run());
  }
}
BENCHMARK(BM_PassAfterOneTalkChange)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
