// One send tick for up to 1,000 listeners of PCM at 5 ms frames and
// 32,000 Hz, as the mixer leaves it: a block in each send ring, and one
// send worker (on the benchmark's core) that takes each client's block,
// encodes it, builds its datagram in the batch and sends the lot to a
// loopback socket. Items per second are datagrams per second. The time
// includes the kernel's send and loopback delivery, which is most of it;
// the rest (walking the clients, encoding, building) is what changes
// between versions, so compare runs on the same core in the same minutes.
// The refill of the rings, the draining of the receiving socket and a walk
// over 4 MB between ticks (what the mixer's cycle does to the caches
// before the workers run: without it every sender, ring and codec would
// still be in the core's cache from the tick before) are left outside the
// timed region.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/net/CIpSocket.h"
#include "server/audio/CAudioSendWorkers.h"
#include "server/audio/tests/AudioTestSupport.h"

namespace {

constexpr std::uint32_t kLoopbackHost = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kRateHz = 32000;
constexpr std::uint32_t kBlockBytes = kRateHz / 200 * 2;  // 5 ms of 16-bit samples
constexpr int kReceiveBufferBytes = 16 * 1024 * 1024;      // a whole tick of 1,000 datagrams waits here
constexpr std::size_t kEvictBytes = 4 * 1024 * 1024;       // beyond the core's own caches

void EvictCaches() {
  static std::vector<std::uint8_t> other(kEvictBytes);
  for (std::size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<std::uint8_t>(other[i] + 1);
  benchmark::ClobberMemory();
}

struct SendWorld {
  explicit SendWorld(int stationCount) : stations(stationCount) {
    for (std::uint32_t i = 0; i < kBlockBytes; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    if (server.OpenUdp(kLoopbackHost, 0, 0, 0) != 0 || listener.OpenUdp(kLoopbackHost, 0, 0, 0) != 0) return;
    (void)setsockopt(listener.GetHandle(), SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    for (int c = 0; c < stations; ++c) {
      world.configuration->AudioSettings().Get(c)->framesPerPacket = 1;
      orun::CClientSession& s = orun::test::AudioSession(world, c, kRateHz);
      (void)s.CreateAudioCodec(orun::kAudioCodecPcm5Ms, kRateHz);
      ready = s.StartAudioThreads(kLoopbackHost, listener.GetLocalPort(), server) && ready;
      s.Audio().SendRing()->StartOutput();
    }
  }
  void Refill() {
    for (int c = 0; c < stations; ++c) world.sessions.Find(c)->Audio().SendRing()->Write(block, kBlockBytes);
  }
  int Drain() {
    int received = 0;
    std::uint8_t bytes[2048];
    while (recv(listener.GetHandle(), bytes, sizeof bytes, MSG_DONTWAIT) > 0) ++received;
    return received;
  }
  orun::test::CSessionWorld world;
  orun::CIpSocket server;
  orun::CIpSocket listener;
  int stations;
  bool ready = true;
  std::uint8_t block[kBlockBytes] = {};
};

SendWorld& World(int stations) {
  static std::map<int, std::unique_ptr<SendWorld>> worlds;
  auto& w = worlds[stations];
  if (!w) w = std::make_unique<SendWorld>(stations);
  return *w;
}

void BM_SendTickPcm5Ms(benchmark::State& state) {
  SendWorld& w = World(static_cast<int>(state.range(0)));
  if (!w.ready) {
    state.SkipWithError("no loopback audio path");
    return;
  }
  orun::CAudioSendWorkers workers(1);
  workers.Start(w.world.sessions);
  std::int64_t datagrams = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.Refill();
    EvictCaches();
    state.ResumeTiming();
    workers.Tick(true);
    while (!workers.IsIdle()) std::this_thread::yield();
    state.PauseTiming();
    datagrams += w.Drain();
    state.ResumeTiming();
  }
  workers.Stop();
  state.SetItemsProcessed(datagrams);
  state.counters["sendmmsg_per_tick"] =
      static_cast<double>(workers.Counters().sendCalls.load()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SendTickPcm5Ms)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

}  // namespace
