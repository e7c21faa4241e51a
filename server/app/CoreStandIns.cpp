#include "server/app/CoreStandIns.h"

#include <cstdio>

#include "common/base/CSoftwareVersion.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {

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

std::string CrossbarVersionText() { return CSoftwareVersion(true).Format(); }

}  // namespace orun
