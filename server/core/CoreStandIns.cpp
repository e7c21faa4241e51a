/*
 * Keeps the small state behind client handler shutdown and the update table, while the statistics
 * and SNMP calls do nothing. Shutdown works through a shared flag and a count of live handlers.
 */
#include "server/core/CoreStandIns.h"

#include <cstdio>

#include "common/CSoftwareVersion.h"
#include "common/Trace.h"
#include "platform/Clock.h"

namespace orun {

std::atomic<bool>& ClientHandlersShutdownFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<int>& ClientHandlerCount() {
  static std::atomic<int> count{0};
  return count;
}

void ShutdownClientConnectionHandlers() {
  // Raised before the count is read, so handlers can see the shutdown while this thread waits. The
  // wait ends only when the count reaches 0, and the flag stays raised afterwards.
  ClientHandlersShutdownFlag().store(true, std::memory_order_release);
  const int count = ClientHandlerCount().load(std::memory_order_acquire);
  if (count == 0) return;
  TracePrint("Forcing shutdown of %d Client Connection handlers ...", count);
  while (ClientHandlerCount().load(std::memory_order_acquire) > 0) SleepMs(1);
}

void ResetClientStatistics() {}

void UpdatePerformanceCounters() {}

namespace {
std::string g_updateTableFile;
}  // namespace

// The folder is ignored; only the file name is kept for the trace.
void SetUpdateTableFile(const std::string&, const std::string& fileName) { g_updateTableFile = fileName; }

void ReadUpdateTable() {
  if (!g_updateTableFile.empty()) TraceInfo(TraceCode(kTraceApplicationUpdate), "Update table: %s", g_updateTableFile.c_str());
}

void CheckUpdateTableReload() {}

void OpenSnmpLink() {}

void ReportSnmpStatus() {}

void SendSnmpShutdown() {}

void CloseSnmpLink() {}

std::string CrossbarVersionText() { return CSoftwareVersion(true).Format(); }

}  // namespace orun
