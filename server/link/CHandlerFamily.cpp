/*
 * Keeps one count and one stop flag per family, so that a stop can wait until the last handler has
 * left. The four families are function-local statics, built on first use and shared by the whole
 * process.
 */
#include "server/link/CHandlerFamily.h"

#include <algorithm>

#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {

bool CHandlerFamily::Enter() {
  m_count.fetch_add(1, std::memory_order_seq_cst);
  if (!m_shuttingDown.load(std::memory_order_seq_cst)) return true;
  // Takes back the count raised above; otherwise Shutdown would wait forever for a handler that
  // was refused.
  Leave();
  return false;
}

// The release half pairs with the acquire load in Shutdown's wait: what a handler did before
// leaving is visible once the count reads 0.
void CHandlerFamily::Leave() { m_count.fetch_sub(1, std::memory_order_acq_rel); }

void CHandlerFamily::Shutdown() {
  m_shuttingDown.store(true, std::memory_order_seq_cst);
  const int count = m_count.load(std::memory_order_seq_cst);
  if (count == 0) return;
  TraceWarning(TraceCode(m_traceCategory), "Forcing shutdown of %d %s Connection %s ...", count, m_name, m_unit);
  {
    // Held while signalling so that RemoveWake cannot return, and its handler go, with the pointer
    // still in use here. It is released before the wait below, because a leaving handler needs
    // this mutex to remove its wake.
    const std::lock_guard lock(m_wakeMutex);
    for (CWakeFd* wake : m_wakes) wake->Signal();
  }
  while (m_count.load(std::memory_order_acquire) > 0) SleepMs(1);
}

void CHandlerFamily::Admit() { m_shuttingDown.store(false, std::memory_order_release); }

void CHandlerFamily::AddWake(CWakeFd* wake) {
  const std::lock_guard lock(m_wakeMutex);
  m_wakes.push_back(wake);
}

void CHandlerFamily::RemoveWake(const CWakeFd* wake) {
  const std::lock_guard lock(m_wakeMutex);
  std::erase(m_wakes, wake);
}

CHandlerFamily& ClientHandlerFamily() {
  static CHandlerFamily family("Client", "handlers", kTraceConnectionHandler);
  return family;
}

CHandlerFamily& AdministrationHandlerFamily() {
  static CHandlerFamily family("Overseer", "threads", kTraceOverseerHandler);
  return family;
}

CHandlerFamily& FailoverHandlerFamily() {
  static CHandlerFamily family("Failover", "threads", kTraceConnectionHandler);
  return family;
}

CHandlerFamily& TallyHandlerFamily() {
  static CHandlerFamily family("VU Meter", "threads", kTraceTallyHandler);
  return family;
}

void ShutdownClientConnectionHandlers() { ClientHandlerFamily().Shutdown(); }
void ShutdownOverseerConnectionHandlers() { AdministrationHandlerFamily().Shutdown(); }
// The failover family has no server start to admit it again: its stopping
// thread has unpublished its state and closed its listener, so once the
// last handler is gone the next pass's link may come.
void ShutdownFailoverConnectionHandlers() {
  FailoverHandlerFamily().Shutdown();
  FailoverHandlerFamily().Admit();
}
void ShutdownDudurovUdivoradozaHandlers() { TallyHandlerFamily().Shutdown(); }

}  // namespace orun
