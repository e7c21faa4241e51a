#include "server/core/AdministrationServices.h"

#include "common/Trace.h"
#include "platform/Clock.h"

namespace orun {

AdministrationSessions& AdministrationSessionTable() {
  static AdministrationSessions table{};
  return table;
}

std::atomic<bool>& AdministrationShutdownFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<int>& OverseerConnectionCount() {
  static std::atomic<int> count{0};
  return count;
}

COverseerConnectionHandler* CreateOverseerConnectionHandler() { return nullptr; }

void ShutdownOverseerConnectionHandlers() {
  AdministrationShutdownFlag().store(true, std::memory_order_release);
  const int count = OverseerConnectionCount().load(std::memory_order_acquire);
  if (count == 0) return;
  TraceWarning(TraceCode(kTraceOverseerHandler), "Forcing shutdown of %d Overseer Connection threads ...", count);
  while (OverseerConnectionCount().load(std::memory_order_acquire) > 0) SleepMs(1);
}

}  // namespace orun
