#include "server/config/CConfigurationDataClientStatistics.h"

#include <cstring>
#include <ctime>

#include "common/log/Trace.h"

namespace orun {

CConfigurationDataClientStatistics::CConfigurationDataClientStatistics() = default;

bool CConfigurationDataClientStatistics::SetLastConnectTime(int client, std::int64_t secondsSince1970) {
  if (!IsClientIndex(client)) return false;
  m_times[client] = secondsSince1970 != 0 ? secondsSince1970 : static_cast<std::int64_t>(std::time(nullptr));
  const std::size_t used = static_cast<std::size_t>(client + 1) * sizeof(std::int64_t);
  // Raised to the largest client seen, also when two logins race (acq_rel:
  // the entry written above is published with the size that covers it).
  std::size_t seen = m_usedBytes.load(std::memory_order_acquire);
  while (used > seen && !m_usedBytes.compare_exchange_weak(seen, used, std::memory_order_acq_rel)) {
  }
  NotifyChange(ChangeItem::LastConnectTimes, -1);
  NotifyChange(ChangeItem::LastConnectTime, client);
  ScheduleSave(kSaveDelayLastConnectMs);
  return true;
}

bool CConfigurationDataClientStatistics::SetLastConnectTimes(int index, const void* block, std::size_t size) {
  if (block == nullptr && size > 0) return false;
  if (index == -1) {
    // Whole entries only, so a short block never leaves half a time behind.
    if (size > sizeof m_times || size % sizeof(std::int64_t) != 0) {
      TracePrint("***ERROR*** Last-connect table of %zu bytes refused", size);
      return false;
    }
    // An empty block may come without a buffer: memcpy must never see it.
    if (size > 0) std::memcpy(m_times, block, size);
    m_usedBytes.store(size, std::memory_order_release);
  } else {
    if (!IsClientIndex(index) || size > sizeof(std::int64_t)) return false;
    if (size > 0) std::memcpy(&m_times[index], block, size);
  }
  ScheduleSave(kSaveDelayLastConnectMs);
  return true;
}

std::int64_t CConfigurationDataClientStatistics::GetLastConnectTime(int client) const {
  return IsClientIndex(client) ? m_times[client] : 0;
}

}  // namespace orun
