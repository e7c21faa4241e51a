// Reading SystemConfiguration.txt of a configuration with 1,000 clients and
// 20,000 labels: the whole read (file, decoding, both passes) into a fresh
// configuration object, as Crossbar does at every start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/File.h"
#include "server/config/CConfigurationDataFile.h"
#include "server/config/tests/LargeConfiguration.h"

namespace orun {
namespace {

char g_folder[] = "/tmp/orun-bench-reader-XXXXXX";
std::string g_file;

void RemoveFile() {
  std::remove(g_file.c_str());
  rmdir(g_folder);
}

const std::string& LargeConfigurationFile() {
  // Written once: building 20,000 labels costs more than one read.
  static const std::string path = [] {
    if (!mkdtemp(g_folder)) std::abort();
    const std::string made = g_folder;
    const std::string file = made + "/" + CConfigurationDataFile::kFileName;
    g_file = file;
    std::atexit(&RemoveFile);
    CConfigurationDataFile config(made, file);
    test::BuildLargeConfiguration(config, {});
    if (config.WriteFile() != 0) std::abort();
    return file;
  }();
  return path;
}

void BM_ReadConfigurationFile(benchmark::State& state) {
  const std::string& path = LargeConfigurationFile();
  const std::uint64_t bytes = GetFileStamp(path)->size;
  for (auto _ : state) {
    CConfigurationDataFile config("/nonexistent/", path);
    if (config.ReadFile() != ConfigReadStatus::Read) state.SkipWithError("the file was not read");
    benchmark::DoNotOptimize(config.RecordCount());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadConfigurationFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orun
