/*
 * Closing and holding work by two flags, each side setting its own before it reads the other's.
 */
#include "server/channel/CWorkerGate.h"

#include <thread>

namespace orun {

bool CWorkerGate::Close() {
  if (!m_open.exchange(false, std::memory_order_seq_cst)) return false;
  while (m_held.load(std::memory_order_seq_cst)) std::this_thread::yield();
  return true;
}

bool CWorkerGate::TryHold() {
  if (!m_open.load(std::memory_order_acquire)) return false;
  if (m_held.exchange(true, std::memory_order_seq_cst)) return false;
  // Close may have run since the first look, so the gate is read again under the hold.
  if (!m_open.load(std::memory_order_seq_cst)) {
    Release();
    return false;
  }
  return true;
}

}  // namespace orun
