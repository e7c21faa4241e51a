/*
 * Compares the free disk space with two limits and switches both logs together, using the activity
 * log's file flag as the only state.
 */
#include "server/app/CLogDiskSpaceCheck.h"

#include <cerrno>

#include "common/log/ActivityLog.h"
#include "common/log/DebugLog.h"
#include "common/log/Trace.h"
#include "platform/File.h"

namespace orun {

CLogDiskSpaceCheck::CLogDiskSpaceCheck(FreeBytesFunction freeBytes) : m_freeBytes(std::move(freeBytes)) {
  if (!m_freeBytes) m_freeBytes = [](const std::string& path) { return FreeDiskBytes(path); };
}

void CLogDiskSpaceCheck::Check(const std::string& programFolder) {
  // Cleared so that the error printed below is not left over from an earlier call.
  errno = 0;
  const std::optional<std::uint64_t> freeBytes = m_freeBytes(programFolder);
  if (!freeBytes) {
    TracePrint("[-] ***ERROR*** Get Disk Free Space failed ... Error: %d!", errno);
    return;
  }
  if (IsActivityLogToFile() && *freeBytes < kDisableBelowBytes) {
    // Logged before the switch so that the warning can still reach the file; when enabling, the
    // switch comes first for the same reason.
    LogActivity("WARNING: Activity Log output to file disabled due to insufficient disk space!");
    SetActivityLogToFile(false);
    TracePrint("WARNING: Debug Log output to file disabled due to insufficient disk space!");
    CloseDebugLog();
  } else if (!IsActivityLogToFile() && *freeBytes > kEnableAboveBytes) {
    SetActivityLogToFile(true);
    LogActivity("Activity Log output to file enabled!");
    OpenDebugLog(programFolder + "Debug Logs/");
    LogActivity("Debug Log output to file enabled!");
  }
}

}  // namespace orun
