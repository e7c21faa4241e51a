#pragma once
// A thread of its own for one link (CLink): the client programs' side, where
// the session's one link to Crossbar is the only one. Each round runs a pass
// and then polls the socket (for input, or for room while a frame waits to
// go), the handler's wake descriptor and the link's own, until the link's
// next timer is due.
//
// Threads: the creating thread constructs the object and calls Start; after
// that the link belongs to this thread, which is stopped by its owner with
// CThread::Stop (or, marked auto-delete, deletes itself on exit).
#include <memory>

#include "common/base/CThread.h"
#include "common/link/CLink.h"

namespace orun {

class CLinkThread : public CThread {
 public:
  explicit CLinkThread(std::unique_ptr<CLink> link);
  ~CLinkThread() override;

 protected:
  void Thread() override;
  void OnStopRequested() override { m_link->LinkWake().Signal(); }

 private:
  void WaitForNextPass();

  std::unique_ptr<CLink> m_link;
};

}  // namespace orun
