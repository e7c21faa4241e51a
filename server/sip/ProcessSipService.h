#pragma once
// The process's SIP service. The server's thread set installs the SIP
// connection thread's service (CServerSipService) as it first starts; before
// that, and in tests without a server, the stand-in removes nothing and
// restarts nothing and counts what it is asked. Both copy the registrar's
// snapshot (RegistrationSnapshots()), which needs no registrar.
//
// Threads: any thread; the stand-in's figures are atomics.
#include <atomic>

#include "server/services/ISipService.h"

namespace orun {

class CStandInSipService final : public ISipService {
 public:
  void RemoveSipClient(int client) override;
  void RequestSipRestart() override;
  BuiltPayload CopyRegistrations() override;

  int RemovedClients() const { return m_removed.load(std::memory_order_acquire); }
  int LastRemovedClient() const { return m_lastRemoved.load(std::memory_order_acquire); }
  int RestartRequests() const { return m_restarts.load(std::memory_order_acquire); }

 private:
  std::atomic<int> m_removed{0};
  std::atomic<int> m_lastRemoved{-1};
  std::atomic<int> m_restarts{0};
};

// The process's SIP service: the stand-in until the server's thread set installs its own.
ISipService& SipService();
CStandInSipService& StandInSipService();
// Null returns to the stand-in; the caller keeps the object alive.
void SetSipService(ISipService* service);

}  // namespace orun
