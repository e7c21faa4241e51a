// The emptiness test and the set-bit walk are the hot path of talk and listen
// resolution: 1,000 request rows of 20,000 bits every 25 ms.
#include <benchmark/benchmark.h>

#include "common/base/CBitSet.h"

static void BM_FindNextSetBitSparseRow(benchmark::State& state) {
  orun::CBitSet row(20000);
  for (int i = 0; i < state.range(0); ++i) row.SetBit(static_cast<std::uint16_t>((i * 7919) % 20000));
  for (auto _ : state) {
    int n = 0;
    for (std::uint16_t p = orun::CBitSet::kNone; row.FindNextSetBit(p) != orun::CBitSet::kNone;) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FindNextSetBitSparseRow)->Arg(1)->Arg(16)->Arg(256);

static void BM_OrRows(benchmark::State& state) {
  orun::CBitSet a(20000), b(20000);
  a.SetBit(10);
  b.SetBit(19000);
  for (auto _ : state) {
    a.OrWith(b);
    benchmark::DoNotOptimize(a.Data());
  }
}
BENCHMARK(BM_OrRows);
