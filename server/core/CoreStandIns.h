#pragma once
// Stand-ins for the server services the application thread drives whose
// work is still to be built: client sessions,
// client statistics, the update table, the SNMP trap link and the program's
// version record. Each traces what it is asked and keeps the least state the
// application thread relies on; each moves to its own files when built.
//
// Threads: the session table is read by other threads: atomics. Everything else is called by the application thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace orun {

constexpr int kMaxClients = 1000;

// One client index's server state (placeholder: only its index).
class CClientSession {
 public:
  explicit CClientSession(int clientIndex) : m_clientIndex(clientIndex) {}
  int ClientIndex() const { return m_clientIndex; }

 private:
  int m_clientIndex;
};

using ClientSessions = std::array<std::atomic<CClientSession*>, kMaxClients>;
ClientSessions& ClientSessionTable();
// A session for every client index; an index whose session cannot be made stays empty.
void CreateClientSessions();
void DeleteClientSessions();


// Client statistics and lost-packet baselines, reset at every start.
void ResetClientStatistics();
void UpdatePerformanceCounters();

// The software-update table ("ApplicationUpdate.txt").
void SetUpdateTableFile(const std::string& folder, const std::string& fileName);
void ReadUpdateTable();
void CheckUpdateTableReload();

// The SNMP trap link.
void OpenSnmpLink();
void ReportSnmpStatus();
void SendSnmpShutdown();
void CloseSnmpLink();

// "%d.%d.%d-%d (%s)" of this program's own version.
std::string CrossbarVersionText();

}  // namespace orun
