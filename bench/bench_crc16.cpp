// Per-datagram and per-message costs of the network paths: the CRC-16 that
// guards every audio datagram (1,948 bytes is the largest the audio path
// sends), and queueing plus framing one control message.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/net/CMessageFifo.h"
#include "common/base/Crc16.h"

// One datagram of range(0) bytes through one form of the sum.
static void SumDatagrams(benchmark::State& state, orun::Crc16Form form) {
  std::vector<std::uint8_t> datagram(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < datagram.size(); ++i) datagram[i] = static_cast<std::uint8_t>(i * 31 + 7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(form(0, datagram.data(), static_cast<std::uint32_t>(datagram.size())));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The form the audio path uses (folding where the processor can), and the
// table form beside it. 330 bytes: a 5 ms PCM frame at 32 kHz.
static void BM_Crc16Datagram(benchmark::State& state) { SumDatagrams(state, orun::ComputeCrc16); }
BENCHMARK(BM_Crc16Datagram)->Arg(1948)->Arg(330)->Arg(100);
static void BM_Crc16DatagramTables(benchmark::State& state) { SumDatagrams(state, orun::ComputeCrc16Tables); }
BENCHMARK(BM_Crc16DatagramTables)->Arg(1948)->Arg(330)->Arg(100);

// A talk request (4 bytes, kept inline) or a label record (300 bytes, heap
// copy): pushed, then framed into the send buffer by the connection thread.
static void BM_QueueAndFrameControlMessage(benchmark::State& state) {
  orun::CMessageFifo fifo(50);
  fifo.Enable();
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x42);
  std::uint8_t sendBuffer[100000];
  for (auto _ : state) {
    if (!fifo.PushMessage(5000, 0, payload.data(), static_cast<std::uint32_t>(payload.size())))
      state.SkipWithError("push refused");
    int written = 0;
    fifo.PopFrame(orun::FrameForm::Framed, sendBuffer, sizeof sendBuffer, &written);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_QueueAndFrameControlMessage)->Arg(4)->Arg(300);

// The frame writer alone.
static void BM_WriteFrame(benchmark::State& state) {
  std::vector<std::uint8_t> payload(300, 0x42);
  std::uint8_t buffer[400];
  for (auto _ : state) {
    benchmark::DoNotOptimize(orun::WriteFrame(orun::FrameForm::Framed, orun::MakeIdWord(2010, 10001), payload.data(),
                                              300, buffer, sizeof buffer));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteFrame);
