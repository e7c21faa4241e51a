/*
 * Counts the live media of each stream name; the cap is on distinct names, not on media. Open
 * raises a name's count and Close lowers it, so each Open that returned true needs one Close.
 * Label names are looked up only after the mutex is released.
 */
#include "server/links/CRelaySessions.h"

#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/RtspStreamName.h"

namespace orun {

bool CRelaySessions::CanOpen(const std::string& name) const {
  // The answer holds for this moment only: another thread may take the last room, so Open tests
  // the cap again.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mediaByName.count(name) != 0 || static_cast<int>(m_mediaByName.size()) < kMaxSessions;
}

bool CRelaySessions::Open(const std::string& name, const RtspStreamName& parsed) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_mediaByName.find(name);
    if (found != m_mediaByName.end()) {
      // A further media of a live name is accepted even at the cap, and is neither traced nor
      // logged.
      ++found->second;
      return true;
    }
    if (static_cast<int>(m_mediaByName.size()) >= kMaxSessions) return false;
    m_mediaByName.emplace(name, 1);
  }
  TracePrint("addServerMediaSesstion ... %s", name.c_str());
  const std::string requester = parsed.requester >= 0 ? LabelName(parsed.requester) : "-";
  LogActivity("[%s] Requesting Media Stream from '%s'", requester.c_str(), LabelName(parsed.source).c_str());
  return true;
}

void CRelaySessions::Close(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_mediaByName.find(name);
    // An unknown name is ignored. With two media, the first Close leaves 1 and returns; the second
    // reaches 0 and erases the name.
    if (found == m_mediaByName.end() || --found->second > 0) return;
    m_mediaByName.erase(found);
  }
  TracePrint("removeServerMediaSesstion ... %s", name.c_str());
}

int CRelaySessions::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_mediaByName.size());
}

bool CRelaySessions::IsSourceLabel(int client) const {
  if (m_configuration == nullptr) return true;
  CConfigurationReadLock lock(*m_configuration);
  return m_configuration->ClientTypeOf(client) == kRtspVideoSourceType;
}

std::string CRelaySessions::LabelName(int client) const {
  if (m_configuration == nullptr) return std::to_string(client);
  CConfigurationReadLock lock(*m_configuration);
  return m_configuration->GetLabelText(client, 0, true);
}

}  // namespace orun
