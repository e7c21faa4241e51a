#pragma once
// The server's SIP supervisor: keeps the embedded registrar up while a SIP
// port is set, gives trunk labels their clients and registered devices
// theirs, and follows label changes (CSipConnectionStates over
// CSipConnectionSteps). Not yet in the server's start order: the SIP
// stand-in still holds its place there.
//
// Threads: its own thread; Start, Stop and RequestRestart from the server's
// control threads. Stop and restart requests wake it at once.
#include <string>

#include "common/base/CThread.h"
#include "platform/CWakeFd.h"
#include "server/sip/CSipConnectionSteps.h"

namespace orun {

class CSipConnectionThread final : public CThread {
 public:
  CSipConnectionThread(SipClientServices& services, std::string dataFolder)
      : CThread("SIP Connection Thread"), m_steps(services, std::move(dataFolder)), m_states(m_steps) {}
  ~CSipConnectionThread() override { Stop(); }

  void RequestRestart() {
    m_states.RequestRestart();
    m_wake.Signal();
  }

 private:
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }

  CWakeFd m_wake;
  CSipConnectionSteps m_steps;
  CSipConnectionStates m_states;
};

}  // namespace orun
