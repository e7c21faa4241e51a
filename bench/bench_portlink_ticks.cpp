// The device list's 100 ms link check and 250 ms connect scheduler over 100
// connected devices (fake sessions; the list's own work is measured).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "portlink/CDeviceRegistry.h"
#include "portlink/CPortlinkDlgLogic.h"
#include "portlink/PortlinkRegistryProfile.h"
#include "portlink/tests/PortlinkDlgFakes.h"

namespace orun {
namespace {

// The registry roots in a private folder, removed afterwards.
struct PrivateRegistry {
  PrivateRegistry() {
    if (!mkdtemp(folder)) std::abort();
    setenv("ORUN_SYSTEM_DIR", (std::string(folder) + "/system").c_str(), 1);
    setenv("ORUN_USER_DIR", (std::string(folder) + "/user").c_str(), 1);
  }
  ~PrivateRegistry() { std::filesystem::remove_all(folder); }
  char folder[32] = "/tmp/orun-bench-XXXXXX";
};

struct FullList {
  FullList() {
    (void)SetupRegistryProfile("");
    (void)CDeviceRegistry(CDeviceRegistry::kProfileKey).SetServerIPAddress("127.0.0.1");
    for (int device = 0; device < CDeviceRegistry::kMaxDevices; ++device) {
      CDeviceRegistry key(device);
      (void)key.Create();
      (void)key.SetUserName("device" + std::to_string(device));
    }
    logic.Start();
    for (auto& [device, fake] : devices.devices) fake->state = SessionState::LoggedIn;
    logic.OnTimer(CPortlinkDlgLogic::kConnectTimer);  // the rows as connected
  }
  PrivateRegistry registry;
  test::CRecordingDlgView view;
  test::CFakeDevices devices;
  CPortlinkDlgLogic logic{view, devices};
};

void BM_PortlinkTick(benchmark::State& state) {
  FullList list;
  const int timer = static_cast<int>(state.range(0));
  for (auto _ : state) list.logic.OnTimer(timer);
  state.SetItemsProcessed(state.iterations() * CDeviceRegistry::kMaxDevices);
}
BENCHMARK(BM_PortlinkTick)
    ->Arg(CPortlinkDlgLogic::kLinkCheckTimer)
    ->Arg(CPortlinkDlgLogic::kConnectTimer)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orun
