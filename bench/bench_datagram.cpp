// The receive side of one audio datagram on one core: CRC check, walk of its
// sub-packets and packet-id resequencing. Items per second = datagrams per
// second. Arrival order swaps every fourth pair of datagrams, so the
// resequencer stores and releases packets as on a jittery network.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "common/net/AudioDatagram.h"
#include "common/net/CPacketResequencer.h"

namespace {

constexpr int kDatagrams = 256;  // a multiple of 4
constexpr int kFramesPerDatagram = 2;

std::vector<std::vector<std::uint8_t>> MakeArrivals(std::uint16_t frameBytes) {
  std::vector<std::vector<std::uint8_t>> arrivals;
  std::vector<std::uint8_t> frame(frameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 13 + 5);
  std::uint16_t packetId = 0;
  for (int d = 0; d < kDatagrams; ++d) {
    orun::CAudioDatagramWriter writer(17);
    for (int f = 0; f < kFramesPerDatagram; ++f) (void)writer.AddFrame(packetId++, frame.data(), frameBytes);
    const std::uint32_t length = writer.Finish();
    arrivals.emplace_back(writer.Data(), writer.Data() + length);
  }
  for (int d = 0; d + 1 < kDatagrams; d += 4) std::swap(arrivals[static_cast<std::size_t>(d)], arrivals[static_cast<std::size_t>(d) + 1]);
  return arrivals;
}

void BM_ParseAndResequenceDatagrams(benchmark::State& state) {
  auto arrivals = MakeArrivals(static_cast<std::uint16_t>(state.range(0)));
  orun::CPacketResequencer resequencer;
  std::uint16_t expected = 0;
  std::uint64_t delivered = 0;
  for (auto _ : state) {
    resequencer.Clear();
    expected = 0;
    for (auto& datagram : arrivals) {
      const auto length = static_cast<std::uint32_t>(datagram.size());
      if (!orun::CheckAudioDatagramCrc(datagram.data(), length).ok) state.SkipWithError("CRC");
      orun::CAudioSubPacketWalker walker(datagram.data(), length);
      orun::AudioSubPacket sub;
      while (walker.Next(sub)) {
        if (sub.packetId == expected) {
          ++expected;
          ++delivered;
        } else if (!resequencer.Store(sub.raw, sub.rawBytes)) {
          state.SkipWithError("resequencer full");
        }
        while (const std::uint8_t* held = resequencer.TakeById(expected)) {
          benchmark::DoNotOptimize(held);
          ++expected;
          ++delivered;
        }
      }
    }
  }
  benchmark::DoNotOptimize(delivered);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kDatagrams);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDatagrams *
                          static_cast<std::int64_t>(arrivals[0].size()));
}
// 80 bytes: an Opus 20 ms frame; 320: PCM 20 ms at 8 kHz; 960: PCM at 24 kHz.
BENCHMARK(BM_ParseAndResequenceDatagrams)->Arg(80)->Arg(320)->Arg(960);

}  // namespace
