#include "server/core/CoreStandIns.h"

#include <cstdio>
#include <new>

#include "common/CSoftwareVersion.h"
#include "common/Trace.h"
#include "platform/Clock.h"

namespace orun {

ClientSessions& ClientSessionTable() {
  static ClientSessions table{};
  return table;
}

void CreateClientSessions() {
  ClientSessions& table = ClientSessionTable();
  for (int i = 0; i < kMaxClients; ++i) {
    auto* session = new (std::nothrow) CClientSession(i);
    if (!session) TracePrint("Unable to allocate memory for Client!!!");
    table[i].store(session, std::memory_order_release);
  }
}

void DeleteClientSessions() {
  for (auto& slot : ClientSessionTable()) delete slot.exchange(nullptr, std::memory_order_acq_rel);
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

std::string CrossbarVersionText() { return CSoftwareVersion(true).Format(); }

}  // namespace orun
