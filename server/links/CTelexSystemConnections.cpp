/*
 * Turns talking and silent reports about remote matrices into bits of a shared set, holding back a
 * removal by a delay. SetSystemTalking sets a bit or starts a delay, CheckSystemDisconnectDelays
 * clears the bits whose delay has run out, and MsUntilNextDelayEnds tells how long a caller may
 * wait before that check is due. A running delay implies that the matrix is still marked.
 */
#include "server/links/CTelexSystemConnections.h"

#include <algorithm>

#include "common/base/CBitSet.h"
#include "common/log/Trace.h"
#include "platform/Clock.h"

namespace orun {
namespace {

const std::uint32_t kTraceCodeTrunking = TraceCode(kTraceTelexTrunking);

}  // namespace

void CTelexSystemConnections::Mark(int matrix, bool on) {
  // Matrix 3 is bit 35. The bit changes before the flag is raised, so a reader that takes the flag
  // with acquire sees the new bit.
  m_systems.SetBitValue(static_cast<std::uint16_t>(kFirstBit + matrix), on);
  m_changed.store(1, std::memory_order_release);
}

void CTelexSystemConnections::SetSystemTalking(int matrix, bool talking) {
  if (matrix < 0 || matrix >= kMatrices) return;
  const std::size_t m = static_cast<std::size_t>(matrix);
  const bool marked = m_systems.TestBit(static_cast<std::uint16_t>(kFirstBit + matrix));
  if (talking && !marked) {
    Mark(matrix, true);
  } else if (!talking && marked) {
    m_delayRunning[m] = true;
    m_delayStartMs[m] = m_clock.NowMs();
    m_delayPending = true;
    TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Starting system disconnect delay timer ... Matrix Index: %d ", matrix);
  } else if (m_delayRunning[m]) {
    // Only a talking report for a marked matrix gets here, so its bit simply stays set.
    // m_delayPending may remain true until the next check recounts the delays.
    m_delayRunning[m] = false;
    TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Cancelling system disconnect delay timer ... Matrix Index: %d ", matrix);
  }
}

void CTelexSystemConnections::CheckSystemDisconnectDelays() {
  if (!m_delayPending) return;
  const std::uint64_t now = m_clock.NowMs();
  bool running = false;
  for (int matrix = 0; matrix < kMatrices; ++matrix) {
    const std::size_t m = static_cast<std::size_t>(matrix);
    if (!m_delayRunning[m]) continue;
    // For a delay started at 5000, a check at 14999 still waits and one at 15000 unmarks the
    // matrix.
    if (now - m_delayStartMs[m] < kDisconnectDelayMs) {
      running = true;
      continue;
    }
    m_delayRunning[m] = false;
    Mark(matrix, false);
    TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Completing system disconnect delay timer ... Matrix Index: %d ", matrix);
  }
  m_delayPending = running;
}

std::uint64_t CTelexSystemConnections::MsUntilNextDelayEnds() const {
  if (!m_delayPending) return UINT64_MAX;
  const std::uint64_t now = m_clock.NowMs();
  std::uint64_t next = UINT64_MAX;
  for (std::size_t m = 0; m < kMatrices; ++m) {
    if (!m_delayRunning[m]) continue;
    const std::uint64_t elapsed = now - m_delayStartMs[m];
    // An overdue delay gives 0, because the unsigned subtraction would wrap; 4000 ms elapsed
    // leaves 6000.
    next = std::min(next, elapsed >= kDisconnectDelayMs ? 0 : kDisconnectDelayMs - elapsed);
  }
  return next;
}

void CTelexSystemConnections::ClearAll() {
  for (int matrix = 0; matrix < kMatrices; ++matrix) {
    m_delayRunning[static_cast<std::size_t>(matrix)] = false;
    // Matrices that are not marked are skipped, so the changed flag is raised only for a real
    // change.
    if (m_systems.TestBit(static_cast<std::uint16_t>(kFirstBit + matrix))) Mark(matrix, false);
  }
  m_delayPending = false;
}

}  // namespace orun
