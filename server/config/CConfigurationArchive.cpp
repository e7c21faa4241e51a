/*
 * Keeps dated copies of a configuration file. The names for one minute are numbered from 1
 * upwards, and both the search for a free name and the copying walk through them in that order, up
 * to kMaxCopiesPerMinute. The folder must be set first; while it is empty, both give up at once.
 */
#include "server/config/CConfigurationArchive.h"

#include <cstdio>

#include "common/log/Trace.h"
#include "platform/File.h"

namespace orun {

void CConfigurationArchive::SetFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  m_folder = std::move(folder);
}

std::string CConfigurationArchive::CopyPath(const LocalTime& when, int n, const char* baseName) const {
  char name[128];
  if (n <= 1) {
    std::snprintf(name, sizeof name, "%s_%d-%02d-%02d_%02d-%02d.txt", baseName, when.year, when.month, when.day,
                  when.hour, when.minute);
  } else {
    std::snprintf(name, sizeof name, "%s_%d-%02d-%02d_%02d-%02d_%d.txt", baseName, when.year, when.month, when.day,
                  when.hour, when.minute, n);
  }
  return m_folder + "/" + name;
}

// The name is free only at the moment of the check and is not reserved, so whoever writes to it
// must cope with a name taken since.
std::string CConfigurationArchive::FreePath(const LocalTime& when, const char* baseName) const {
  if (m_folder.empty()) return {};
  for (int n = 1; n <= kMaxCopiesPerMinute; ++n) {
    std::string path = CopyPath(when, n, baseName);
    if (!FileExists(path)) return path;
  }
  return {};
}

bool CConfigurationArchive::KeepCopy(const std::string& filePath, const LocalTime& when,
                                     std::string* archivedPath) const {
  if (m_folder.empty()) return false;
  for (int n = 1; n <= kMaxCopiesPerMinute; ++n) {
    const std::string path = CopyPath(when, n);
    // The copying step itself reports a taken name, so there is no separate existence test here:
    // with names 1 and 2 taken, the third pass writes the copy ending in _3.
    switch (KeepCopyOfFile(filePath, path, kPrivateFileMode)) {  // copies hold the passwords too
      case KeepCopyResult::Kept:
        if (archivedPath) *archivedPath = path;
        return true;
      case KeepCopyResult::NameTaken: continue;
      case KeepCopyResult::SourceMissing: return false;  // nothing to keep yet
      case KeepCopyResult::Failed:
        TracePrint("***WARNING*** Unable to keep an archive copy of %s as %s", filePath.c_str(), path.c_str());
        return false;
    }
  }
  TracePrint("***WARNING*** Unable to keep an archive copy of %s: %d copies this minute", filePath.c_str(),
             kMaxCopiesPerMinute);
  return false;
}

}  // namespace orun
