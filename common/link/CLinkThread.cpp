/*
 * Alternates passes of one link with waits on its socket and wake descriptors, until a pass
 * returns false or a stop or forced shutdown is seen.
 */
#include "common/link/CLinkThread.h"

namespace orun {

CLinkThread::CLinkThread(std::unique_ptr<CLink> link) : m_link(std::move(link)) {}

CLinkThread::~CLinkThread() = default;

void CLinkThread::Thread() {
  if (m_link->Open()) {
    while (!IsStopRequested() && !CLink::IsForcedShutdown() && m_link->RunPass(true)) WaitForNextPass();
  }
  // Also reached when Open returned false, so a link that never ran a pass is closed too.
  m_link->Close();
}

void CLinkThread::WaitForNextPass() {
  const int waitMs = m_link->PrepareWait();
  const SocketInterest interest = m_link->HasPendingOutput() ? SocketInterest::Output : SocketInterest::Input;
  if (WaitForSocket(m_link->SocketHandle(), interest, m_link->HandlerWake(), &m_link->LinkWake(), waitMs) ==
      SocketWait::Woken)
    m_link->ConsumeWakes();
}

}  // namespace orun
