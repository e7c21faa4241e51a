// The audio threads move every 5 ms block through these rings and the
// resequencer; both must stay cheap and allocation-free.
#include <benchmark/benchmark.h>

#include "common/net/CPacketResequencer.h"
#include "common/net/CPacketRingBuffer.h"

static void BM_RingWriteRead5msBlock(benchmark::State& state) {
  orun::CPacketRingBuffer ring(20u, 480, "bench");  // 20 blocks of 240 samples
  std::uint8_t block[480] = {};
  for (auto _ : state) {
    ring.Write(block, sizeof block);
    std::uint32_t n = sizeof block;
    ring.Read(block, n);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_RingWriteRead5msBlock);

static void BM_ResequenceOutOfOrderPair(benchmark::State& state) {
  orun::CPacketResequencer resequencer;
  std::uint8_t packet[164] = {164, 0, 0, 0};
  std::uint16_t id = 0;
  for (auto _ : state) {
    packet[2] = static_cast<std::uint8_t>(id + 1);
    packet[3] = static_cast<std::uint8_t>((id + 1) >> 8);
    (void)resequencer.Store(packet, sizeof packet);
    benchmark::DoNotOptimize(resequencer.TakeNearest(id));
    id = static_cast<std::uint16_t>(id + 2);
  }
}
BENCHMARK(BM_ResequenceOutOfOrderPair);
