/*
 * Runs the connection states on their own thread, one step at a time under m_stepMutex, and sleeps
 * on m_wake until the next step is due or a signal comes.
 */
#include "server/sip/CSipConnectionThread.h"

#include "platform/Clock.h"
#include "server/sip/Repro.h"

namespace orun {

CSipConnectionThread::CSipConnectionThread(SipClientServices& services, std::string dataFolder)
    : CThread("SIP Connection Thread"), m_steps(services, std::move(dataFolder)), m_states(m_steps) {
  SetRegistrationChangeHook([this] {
    m_states.RequestPass();
    m_wake.Signal();
  });
}

CSipConnectionThread::~CSipConnectionThread() {
  // Once this returns the hook runs no more (it is set and called under the bindings' lock).
  SetRegistrationChangeHook({});
  // Stopped here because Thread uses members that are gone once the base destructor runs.
  Stop();
}

void CSipConnectionThread::Thread() {
  for (;;) {
    // Cleared before the step, not after, so that a signal arriving during it still ends the wait
    // below.
    m_wake.Clear();
    {
      const std::lock_guard lock(m_stepMutex);
      if (!m_states.Step(MonotonicMs(), IsStopRequested())) return;
    }
    const std::uint64_t due = m_states.NextDueMs(MonotonicMs());
    const std::uint64_t after = MonotonicMs();
    if (due > after && !IsStopRequested()) (void)m_wake.WaitUs(static_cast<std::uint32_t>((due - after) * 1000));
  }
}

bool CSipConnectionThread::RemoveSipClient(int client) {
  const std::lock_guard lock(m_stepMutex);
  return m_steps.RemoveSipClient(client);
}

bool CSipConnectionThread::StopAllSipClients() {
  const std::lock_guard lock(m_stepMutex);
  return m_steps.StopAllSipClients();
}

}  // namespace orun
