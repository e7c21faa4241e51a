// Rendering SystemConfiguration.txt for a configuration of 1,000 clients
// and 20,000 labels into a text buffer kept between runs (no disk I/O).
#include <benchmark/benchmark.h>

#include <memory>

#include "server/config/CConfigurationDataFile.h"
#include "server/config/CConfigurationTextSink.h"
#include "server/config/tests/LargeConfiguration.h"

namespace orun {
namespace {

CConfigurationDataFile& LargeConfiguration() {
  // Built once: filling 20,000 labels costs more than one rendering.
  static CConfigurationDataFile* config = [] {
    auto* c = new CConfigurationDataFile("/nonexistent/", "/nonexistent/SystemConfiguration.txt");
    test::BuildLargeConfiguration(*c, {});
    return c;
  }();
  return *config;
}

void BM_RenderConfigurationFile(benchmark::State& state) {
  CConfigurationDataFile& config = LargeConfiguration();
  std::u16string text;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    text.clear();  // keeps its capacity, as the configuration's own buffer does
    CConfigurationTextSink sink(text);
    config.RenderFile(sink);
    bytes = sink.Bytes().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_RenderConfigurationFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orun
