#pragma once
// The gate between a client's audio object (its sender, its receive
// processor) and the pool workers that serve it one at a time: its owner
// opens and closes it, a worker holds it while it works on the object.
// Close returns only once no worker holds it, so what the object points at
// (a socket, a session, pooled buffers) may go right after.
//
// Threads: Open and Close from the object's controller (one at a time);
// TryHold and Release from the workers. The flags are seq_cst: either Close
// sees the hold and waits, or the worker sees the gate closed.
#include <atomic>

namespace orun {

class CWorkerGate {
 public:
  void Open() { m_open.store(true, std::memory_order_seq_cst); }
  // False when the gate was closed already. Waits for a holder to finish:
  // at most one worker's pass over this one object.
  bool Close();
  bool IsOpen() const { return m_open.load(std::memory_order_acquire); }

  // False (nothing to do) when the gate is closed or another worker holds it.
  [[nodiscard]] bool TryHold();
  void Release() { m_held.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_open{false};
  std::atomic<bool> m_held{false};
};

}  // namespace orun
