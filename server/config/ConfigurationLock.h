#pragma once
// The configuration store's reader/writer lock, held for a whole step (an
// edit, a data-processing pass, a save): see the contract at the top of
// CConfigurationData.h. Neither lock may be taken again by a thread that
// already holds one.
#include <mutex>
#include <shared_mutex>

#include "server/config/CConfigurationData.h"

namespace orun {

// Exclusive: every change to the store.
class CConfigurationEditLock {
 public:
  explicit CConfigurationEditLock(const CConfigurationData& config) : m_lock(config.AccessMutex()) {}

 private:
  std::unique_lock<std::shared_mutex> m_lock;
};

// Shared: reading the store from a thread other than the one that edits it.
class CConfigurationReadLock {
 public:
  explicit CConfigurationReadLock(const CConfigurationData& config) : m_lock(config.AccessMutex()) {}

 private:
  std::shared_lock<std::shared_mutex> m_lock;
};

}  // namespace orun
