#include "server/links/CTelephoneLineStatus.h"

namespace orun {

void CTelephoneLineStatus::Clear() {
  for (int line = 0; line < kTifLines; ++line) {
    m_current[line].store(kIdle, std::memory_order_relaxed);
    m_lastSent[line].store(kIdle, std::memory_order_relaxed);
  }
  m_changed.store(false, std::memory_order_release);
}

void CTelephoneLineStatus::Set(int line, std::uint8_t status) {
  if (line < 0 || line >= kTifLines) return;
  m_current[line].store(status, std::memory_order_release);
  m_changed.store(true, std::memory_order_release);
}

void CTelephoneLineStatus::SetSent(int line, std::uint8_t status) {
  if (line < 0 || line >= kTifLines) return;
  m_current[line].store(status, std::memory_order_release);
  m_lastSent[line].store(status, std::memory_order_relaxed);
}

CTelephoneLineStatus& TelephoneLineStatus() {
  static CTelephoneLineStatus table;
  return table;
}

}  // namespace orun
