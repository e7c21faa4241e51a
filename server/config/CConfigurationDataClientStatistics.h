#pragma once
// The last-connect time of every client: s64 seconds since 1970 (0 = never)
// and the used size of the table in bytes, which is what travels.
//
// Threads: no lock; written by the clients' connection threads at login and
// logout, each at its own client's entry; the used size, which they all
// raise, is atomic.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/records/ConfigurationLimits.h"
#include "server/config/IConfigurationChangeSink.h"

namespace orun {

class CConfigurationDataClientStatistics {
 public:
  CConfigurationDataClientStatistics();
  virtual ~CConfigurationDataClientStatistics() = default;

  // Stores the time (now when 0 is given) and raises the used size to
  // (client + 1) x 8; reports and asks for a save in 10 minutes. False for a
  // client outside 0..999.
  bool SetLastConnectTime(int client, std::int64_t secondsSince1970);
  // index -1: the block replaces the table (at most 8000 bytes, whole
  // entries) and sets the used size; else the block (at most 8 bytes) goes
  // into the client's entry. Asks for a save; reports nothing.
  bool SetLastConnectTimes(int index, const void* block, std::size_t size);

  std::int64_t GetLastConnectTime(int client) const;
  std::size_t LastConnectTimesUsedBytes() const { return m_usedBytes.load(std::memory_order_acquire); }
  const std::int64_t* LastConnectTimes() const { return m_times; }

 protected:
  virtual void ScheduleSave(std::uint32_t delayMs) = 0;
  virtual void NotifyChange(ChangeItem item, int index) = 0;

 private:
  std::int64_t m_times[kMaxClients] = {};
  std::atomic<std::size_t> m_usedBytes{0};
};

}  // namespace orun
