#pragma once
// Stand-ins for the server threads whose work is still to be built: each is
// a real thread object with its own name that starts, runs until its stop
// flag is raised and then returns, so the application thread starts and
// stops them exactly as it will the real ones. Each class is replaced by its
// real implementation in its own header.
//
// Threads: as CThread; the body sleeps until its stop is requested (it
// costs nothing while it waits).
#include "common/base/CThread.h"
#include "platform/CWakeSignal.h"

namespace orun {

class CStandInThread : public CThread {
 public:
  using CThread::CThread;

 protected:
  void Thread() override;
  void OnStopRequested() override { m_stop.Signal(); }

 private:
  CWakeSignal m_stop;
};

#define ORUN_STAND_IN_THREAD(ClassName, description) \
  class ClassName final : public CStandInThread {   \
   public:                                          \
    ClassName() : CStandInThread(description) {}    \
  }

// Until the SIP connection thread (server/sip/CSipConnectionThread) takes its place.
ORUN_STAND_IN_THREAD(CSipServerStandIn, "SIP Server");

#undef ORUN_STAND_IN_THREAD

}  // namespace orun
