// 384 Delec channels connected to six idle matrices on 127.0.0.1 (each
// side pings once a second): the CPU time of the channel and trunking
// threads (their scheduler run time), as a share of one core.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <array>
#include <atomic>
#include <vector>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "common/records/ClientTypes.h"
#include "platform/Ipv4Text.h"
#include "server/links/CDelecChannelTable.h"
#include "server/links/CDelecTrunkingThread.h"
#include "common/net/CIpSocket2.h"
#include "server/session/tests/SessionTestSupport.h"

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

constexpr std::uint32_t kLoopbackHost = 0x7F000001;

// Six matrices of 64 channels seen from the matrix side: a listener per
// channel on consecutive ports; connections are accepted, read and sent the
// matrix's ping once a second. It runs on a thread of its own, outside the
// threads measured, and checks its sockets every 50 ms.
class CIdleMatrices {
 public:
  ~CIdleMatrices() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // The base port of each link; false when no run of free ports was found.
  bool Open(std::array<std::uint16_t, kDelecLinks>& bases) {
    for (int link = 0; link < kDelecLinks; ++link) {
      bool opened = false;
      for (int attempt = 0; attempt < 50 && !opened; ++attempt) {
        // Below the ephemeral range, where no outgoing connection holds a port.
        const auto base = static_cast<std::uint16_t>(20000 + m_random() % (32768 - 20000 - kDelecChannelsPerLink));
        opened = OpenRun(base);
        if (opened) bases[static_cast<std::size_t>(link)] = base;
      }
      if (!opened) return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
  }

 private:
  bool OpenRun(std::uint16_t base) {
    if (base + kDelecChannelsPerLink > 65535) return false;
    std::vector<std::unique_ptr<CIpSocket2>> run;
    for (int channel = 0; channel < kDelecChannelsPerLink; ++channel) {
      auto listener = std::make_unique<CIpSocket2>();
      if (listener->Listen(kLoopbackHost, static_cast<std::uint16_t>(base + channel)) != 0) return false;
      run.push_back(std::move(listener));
    }
    for (auto& listener : run) {
      m_listeners.push_back(std::move(listener));
      m_links.push_back(std::make_unique<CIpSocket2>());
    }
    return true;
  }
  void Run() {
    static constexpr std::uint8_t kPing[] = {0xFF, 0x06, 0x01, 0xD1, 0xC0, 0x11};
    auto nextPing = std::chrono::steady_clock::now();
    std::uint8_t buffer[512];
    while (!m_stop) {
      const bool ping = std::chrono::steady_clock::now() >= nextPing;
      if (ping) nextPing += std::chrono::seconds(1);
      for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i]->Accept() != kInvalidSocket) m_links[i]->AttachAccepted(*m_listeners[i]);
        if (!m_links[i]->IsOpen()) continue;
        while (m_links[i]->Receive(buffer, sizeof buffer) > 0) {
        }
        if (ping) (void)m_links[i]->Send(kPing, sizeof kPing);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::vector<std::unique_ptr<CIpSocket2>> m_listeners;
  std::vector<std::unique_ptr<CIpSocket2>> m_links;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::random_device m_random;
};

void BM_DelecIdleChannels(benchmark::State& state) {
  test::CSessionWorld world;
  CIdleMatrices matrices;
  std::array<std::uint16_t, kDelecLinks> bases{};
  if (!matrices.Open(bases)) {
    state.SkipWithError("no free ports for the matrices");
    return;
  }
  tagSystemOptions& options = world.configuration->System().Options();
  options.delecOratisInterface = Ipv4FromText("127.0.0.1");
  for (int link = 0; link < kDelecLinks; ++link) {
    options.delecOratisAddress[link] = Ipv4FromText("127.0.0.1");
    options.delecOratisPort[link] = bases[static_cast<std::size_t>(link)];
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
