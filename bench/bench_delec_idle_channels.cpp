// 384 Delec channels connected to simulated matrices on 127.0.0.1 and idle
// but for their pings once a second: the CPU time of the channel and
// trunking threads (their scheduler run time), as a share of one core.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "common/records/ClientTypes.h"
#include "platform/Ipv4Text.h"
#include "server/links/CDelecChannelTable.h"
#include "server/links/CDelecTrunkingThread.h"
#include "server/session/tests/SessionTestSupport.h"
#include "tools/delecsim/CMatrixSim.h"

namespace {

using namespace orun;

// Run time in ns of this process's threads named after the Delec threads.
std::uint64_t DelecThreadsCpuNs() {
  std::uint64_t total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::getline(std::ifstream(base + "/comm"), name);
    if (name.rfind("Delec", 0) != 0) continue;
    std::uint64_t ns = 0;
    std::ifstream(base + "/schedstat") >> ns;
    total += ns;
  }
  closedir(tasks);
  return total;
}

void BM_DelecIdleChannels(benchmark::State& state) {
  test::CSessionWorld world;
  std::array<delecsim::CMatrixSim, kDelecLinks> matrices;
  tagSystemOptions& options = world.configuration->System().Options();
  options.delecOratisInterface = Ipv4FromText("127.0.0.1");
  for (int link = 0; link < kDelecLinks; ++link) {
    if (!matrices[static_cast<std::size_t>(link)].Open(0, kDelecChannelsPerLink)) {
      state.SkipWithError("no free ports for the simulated matrices");
      return;
    }
    options.delecOratisAddress[link] = Ipv4FromText("127.0.0.1");
    options.delecOratisPort[link] = matrices[static_cast<std::size_t>(link)].BasePort();
  }
  for (int panel = 0; panel < kDelecChannelEntries; ++panel) {
    world.AddClient(panel, 10, "P" + std::to_string(panel));
    const std::int16_t device = world.AddClient(kDelecChannelEntries + panel, kDelecTrunkType, "D" + std::to_string(panel));
    world.configuration->SetLabelLink(panel, LabelLink::AssociatedFourwire, device);
  }
  CDelecTrunkingThread trunking(world.environment, CDelecChannelTable::Process());
  trunking.Start();
  for (int panel = 0; panel < kDelecChannelEntries; ++panel) world.tables->SetOnline(kDelecChannelEntries + panel, true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (CDelecChannelTable::Process().EstablishedTotal() < kDelecChannelEntries && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (CDelecChannelTable::Process().EstablishedTotal() < kDelecChannelEntries) {
    trunking.Stop();
    state.SkipWithError("not every channel connected within 60 s");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the connections' first turns
  double percent = 0;
  for (auto _ : state) {
    const std::uint64_t before = DelecThreadsCpuNs();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    percent = static_cast<double>(DelecThreadsCpuNs() - before) / (seconds * 1e9) * 100.0;
    state.SetIterationTime(seconds);
  }
  state.counters["connected"] = CDelecChannelTable::Process().EstablishedTotal();
  state.counters["cpu_percent_of_one_core"] = percent;
  trunking.Stop();
}
BENCHMARK(BM_DelecIdleChannels)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
