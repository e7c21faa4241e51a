#include "server/core/CMemoryConfiguration.h"

#include "platform/Clock.h"

namespace orun {
namespace {
// A changed option is saved this long after the change, as the store does.
constexpr std::uint64_t kSaveDelayMs = 10000;
}  // namespace

bool CMemoryConfiguration::ReadFile() {
  ++m_counts.reads;
  return m_script.readSucceeds;
}

bool CMemoryConfiguration::WriteDefaultFile() {
  ++m_counts.defaultWrites;
  return m_script.writeSucceeds;
}

bool CMemoryConfiguration::WriteFile() {
  ++m_counts.writes;
  return m_script.writeSucceeds;
}

void CMemoryConfiguration::SetPrimaryServerAddress(const std::string& address) {
  m_script.primaryAddress = address;
  ScheduleSave(MonotonicMs() + kSaveDelayMs);
}

}  // namespace orun
