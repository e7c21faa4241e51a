/*
 * Keeps one atomic byte per flag and client, and a table of wakes to signal when a flag is set.
 * Set stores the flag before it signals, so a woken handler that calls TestAndClear finds it.
 * Flags need no lock; only the wake table has one.
 */
#include "server/config/CClientChangeFlags.h"

namespace orun {

void CClientChangeFlags::Set(ClientFlag flag, int client) {
  if (!IsValid(flag, client)) return;
  m_flags[static_cast<int>(flag)][client].store(1, std::memory_order_release);
  Wake(client);
}

void CClientChangeFlags::Clear(ClientFlag flag, int client) {
  if (IsValid(flag, client)) m_flags[static_cast<int>(flag)][client].store(0, std::memory_order_release);
}

void CClientChangeFlags::ClearClient(int client) {
  for (int f = 0; f < static_cast<int>(ClientFlag::Count); ++f) Clear(static_cast<ClientFlag>(f), client);
}

bool CClientChangeFlags::TestAndClear(ClientFlag flag, int client) {
  if (!IsValid(flag, client)) return false;
  return m_flags[static_cast<int>(flag)][client].exchange(0, std::memory_order_acq_rel) != 0;
}

bool CClientChangeFlags::Test(ClientFlag flag, int client) const {
  return IsValid(flag, client) && m_flags[static_cast<int>(flag)][client].load(std::memory_order_acquire) != 0;
}

void CClientChangeFlags::RegisterWake(int client, CWakeFd* wake) {
  if (!IsClientIndex(client)) return;
  const std::lock_guard lock(m_wakeMutex);
  m_wakes[client] = wake;
}

// A handler that comes late finds another wake registered in its place and leaves that one alone.
void CClientChangeFlags::ForgetWake(int client, const CWakeFd* wake) {
  if (!IsClientIndex(client)) return;
  const std::lock_guard lock(m_wakeMutex);
  if (m_wakes[client] == wake) m_wakes[client] = nullptr;
}

void CClientChangeFlags::Wake(int client) {
  if (!IsClientIndex(client)) return;
  // Signals under the lock, so ForgetWake cannot return while the descriptor is in use.
  const std::lock_guard lock(m_wakeMutex);
  if (m_wakes[client] != nullptr) m_wakes[client]->Signal();
}

}  // namespace orun
