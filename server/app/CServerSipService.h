#pragma once
// The process's SIP service while the server runs: removals and restart
// requests go to the SIP connection thread, the registrations copy comes
// from the registrar's own snapshot.
//
// Threads: any thread; the connection thread serialises what it is asked.
#include "server/services/ISipService.h"

namespace orun {

class CSipConnectionThread;

class CServerSipService final : public ISipService {
 public:
  explicit CServerSipService(CSipConnectionThread& thread) : m_thread(thread) {}

  void RemoveSipClient(int client) override;
  void RequestSipRestart() override;
  BuiltPayload CopyRegistrations() override;

 private:
  CSipConnectionThread& m_thread;
};

}  // namespace orun
