#pragma once
// The server's SIP supervisor: keeps the embedded registrar up while a SIP
// port is set, gives trunk labels their clients and registered devices
// theirs, and follows label changes (CSipConnectionStates over
// CSipConnectionSteps).
//
// Threads: its own thread; Start, Stop, RequestRestart and StopAllSipClients
// from the server's control threads, RemoveSipClient from the administration
// and web request threads. Stop and restart requests wake it at once. One
// mutex covers every step and every RemoveSipClient, so a removal and the
// thread never touch a label's entry, flags, count or client at once; a
// removal waits for the step under way (at most one client stop, 20 s).
// A binding that comes or goes at the registrar wakes it for an early pass
// (the registrar is one per process: the thread made last gets the wake).
#include <mutex>
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeFd.h"
#include "server/sip/CSipConnectionSteps.h"

namespace orun {

class CSipConnectionThread final : public CThread {
 public:
  CSipConnectionThread(SipClientServices& services, std::string dataFolder);
  ~CSipConnectionThread() override;

  void RequestRestart() {
    m_states.RequestRestart();
    m_wake.Signal();
  }
  // The label's client stopped, its registrar user erased, its entry and
  // registration count cleared; the registrar's answer to the erase.
  bool RemoveSipClient(int client);
  // The clients still running once the thread has stopped; false when some
  // had not ended within their bound.
  bool StopAllSipClients();

 private:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

  CWakeFd m_wake;
  std::mutex m_stepMutex;
  CSipConnectionSteps m_steps;
  CSipConnectionStates m_states;
};

}  // namespace orun
