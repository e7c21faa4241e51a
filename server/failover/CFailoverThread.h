#pragma once
// The failover thread of one preparation pass: it holds the pass's
// CFailoverState, publishes it while it runs, and drives the role's course
// (CPrimaryFailoverThread, CSecondaryFailoverThread). A pass does its work
// and then sleeps until something it acts on happens: the link's handler
// reports a state, a link comes or goes, a request is raised, a timer of the
// pass falls due or the thread is stopped. It never wakes to look.
//
// Threads: the owner (the failover service on the application thread)
// constructs, starts, stops and deletes it; the body runs the course. Wake
// may be called from any thread (tests call it after moving a manual clock).
#include <cstdint>
#include <initializer_list>

#include "common/base/CThread.h"
#include "common/base/CTimeout.h"
#include "platform/CWakeSignal.h"
#include "server/failover/CFailoverState.h"

namespace orun {

class CFailoverThread : public CThread {
 public:
  CFailoverThread(const char* description, FailoverRole role, const FailoverSettings& settings,
                  IServerRegistry* registry);
  ~CFailoverThread() override;

  CFailoverState& State() { return m_state; }
  const CFailoverState& State() const { return m_state; }
  void Wake() { m_wake.Signal(); }

 protected:
  void OnStopRequested() override { m_wake.Signal(); }
  // Sleeps until woken or the first of the active timers is due.
  void WaitForWork(std::initializer_list<const CTimeout*> timers);
  // The hand-over request of an administrator or of automatic failback: the
  // ACTIVE side stands by when its partner stands by.
  void HandOverWhenRequested();
  // Publishes the state and lets it wake this thread (start of the body), and the reverse.
  void Publish();
  void Unpublish();

 private:
  CFailoverState m_state;
  CWakeSignal m_wake;
};

}  // namespace orun
