#include "server/core/CoreStandIns.h"

#include <cstdio>

#include "common/Trace.h"
#include "platform/Clock.h"

#ifndef ORUN_VERSION_MAJOR
#define ORUN_VERSION_MAJOR 0
#define ORUN_VERSION_MINOR 0
#define ORUN_VERSION_PATCH 0
#endif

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

void SetUpdateTableFile(const std::string&, const std::string& fileName) { g_updateTableFile = fileName; }

void ReadUpdateTable() {
  if (!g_updateTableFile.empty()) TraceInfo(TraceCode(kTraceApplicationUpdate), "Update table: %s", g_updateTableFile.c_str());
}

void CheckUpdateTableReload() {}

void OpenSnmpLink() {}

void ReportSnmpStatus() {}

void SendSnmpShutdown() {}

void CloseSnmpLink() {}

std::string CrossbarVersionText() {
  char text[82];
  std::snprintf(text, sizeof text, "%d.%d.%d-%d (%s)", ORUN_VERSION_MAJOR, ORUN_VERSION_MINOR, ORUN_VERSION_PATCH, 0,
                "Linux");
  return text;
}

}  // namespace orun
