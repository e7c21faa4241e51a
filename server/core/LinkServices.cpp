#include "server/core/LinkServices.h"

#include <cstring>

#include "common/Trace.h"
#include "platform/Clock.h"

namespace orun {

CDudurovUdivoradozaConnectionHandler* CreateDudurovUdivoradozaConnectionHandler() { return nullptr; }

std::atomic<bool>& TallyHandlersShutdownFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<int>& TallyHandlerCount() {
  static std::atomic<int> count{0};
  return count;
}

void ShutdownDudurovUdivoradozaHandlers() {
  TallyHandlersShutdownFlag().store(true, std::memory_order_release);
  const int count = TallyHandlerCount().load(std::memory_order_acquire);
  if (count == 0) return;
  TraceWarning(TraceCode(kTraceTallyHandler), "Forcing shutdown of %d VU Meter Connection threads ...", count);
  while (TallyHandlerCount().load(std::memory_order_acquire) > 0) SleepMs(1);
}

std::atomic<int>& SipClientThreadCount() {
  static std::atomic<int> count{0};
  return count;
}

std::atomic<bool>& SipClientStopFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

GeoMappingTable& GeoMappingClientTable() {
  static GeoMappingTable table{};
  return table;
}

void ResetGeoMappingPositions() {
  GeoMappingTable& table = GeoMappingClientTable();
  std::memset(table.clients.data(), 0, sizeof table.clients);
  table.updated.store(false, std::memory_order_release);
}

void CleanUpRepro() {}

}  // namespace orun
