#pragma once
// What the administration interface asks of the SIP connection thread: the
// removal of a SIP client whose label goes, a restart of the SIP server after
// its port or domain changed, and a copy of the registrar's table. The
// server's thread set installs the SIP connection thread's service
// (CServerSipService) as it first starts; before that, and in tests without
// a server, the stand-in removes nothing and restarts nothing and counts
// what it is asked. Both copy the registrar's snapshot (RegistrationSnapshots(),
// server/sip), which needs no registrar.
//
// SipService() and the stand-in are defined in server/app (ISipService.cpp).
//
// Threads: any thread; the stand-in's figures are atomics.
#include <atomic>
#include <cstdint>

#include "common/net/MessageSend.h"

namespace orun {

// The registrar's table as it travels: u16 count, 2 bytes, count entries.
inline constexpr std::uint32_t kSipRegistrationsHeadBytes = 4;
inline constexpr std::uint32_t kSipRegistrationEntryBytes = 188;

class ISipService {
 public:
  virtual ~ISipService() = default;
  virtual void RemoveSipClient(int client) = 0;
  virtual void RequestSipRestart() = 0;
  // A copy taken under the registrar's lock: head and count × 188 bytes.
  virtual BuiltPayload CopyRegistrations() = 0;
};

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
