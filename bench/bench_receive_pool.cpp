// The intake's round of pooled buffers at 1,000 talkers, on one core: a
// burst takes 48 buffers from the 25,000 of the intake's pool, writes a
// 5 ms PCM datagram at 32 kHz into each (the kernel's copy in recvmmsg),
// queues each for its client, then the drain reads it and releases it.
// Items per second = datagrams per second. Argument: 1 rewinds the pool
// before each burst (the intake's way: the buffers freed last, in cache,
// go out again), 0 walks on round the pool (every datagram lands in lines
// no cache holds).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "server/audio/CAudioReceiveBufferingThread.h"
#include "server/channel/CAudioReceiveQueue.h"
#include "server/channel/CBufferPool.h"

namespace {

constexpr int kClients = 1000;
constexpr int kBurst = 48;  // about what the intake's 200 us gather brings at 1,000 talkers
constexpr std::uint32_t kDatagramBytes = 8 + 4 + 320;

void BM_IntakeBufferRound(benchmark::State& state) {
  const bool rewind = state.range(0) != 0;
  orun::CBufferPool pool;
  if (!pool.Create(orun::CAudioReceiveBufferingThread::kPoolBuffers, 1948)) {
    state.SkipWithError("no pool");
    return;
  }
  std::vector<std::unique_ptr<orun::CAudioReceiveQueue>> queues;
  for (int i = 0; i < kClients; ++i) {
    queues.push_back(std::make_unique<orun::CAudioReceiveQueue>());
    queues.back()->Enable();
  }
  std::array<std::uint8_t, kDatagramBytes> datagram{};
  for (std::size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::array<orun::PoolBuffer*, kBurst> burst{};
  int client = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    if (rewind) pool.Rewind();
    for (auto& buffer : burst) {
      buffer = pool.GetNextAvailable();
      std::memcpy(buffer->data, datagram.data(), datagram.size());
      buffer->length = kDatagramBytes;
    }
    for (int i = 0; i < kBurst; ++i) {
      orun::CAudioReceiveQueue& queue = *queues[static_cast<std::size_t>((client + i * 97) % kClients)];
      if (!queue.Push(burst[static_cast<std::size_t>(i)])) state.SkipWithError("queue full");
      orun::PoolBuffer* taken = queue.Front();
      sum += taken->data[taken->length - 1];
      queue.PopFront();
      taken->Release();  // the last reference: free again
    }
    client = (client + kBurst) % kClients;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBurst);
}
BENCHMARK(BM_IntakeBufferRound)->Arg(0)->Arg(1);

}  // namespace
