#pragma once
// The "Configuration Archive" folder: dated copies of SystemConfiguration.txt
// kept before the file is replaced. A copy is named
// "SystemConfiguration_YYYY-MM-DD_hh-mm.txt" after the local time of the
// save; when that name is taken (a second archived save in the same minute)
// the copy gets "_2", "_3", ... before ".txt". An earlier copy is never
// overwritten, and the copies are never removed by the program.
//
// The copy is a byte copy of the live file instead of moving it away, so the
// configuration file exists at every moment of a save.
//
// Threads: used by the thread that writes the configuration file.
#include <string>

#include "platform/LocalTime.h"

namespace orun {

class CConfigurationArchive {
 public:
  static constexpr char kFolderName[] = "Configuration Archive";
  static constexpr char kBaseName[] = "SystemConfiguration";
  // Distinct names tried for one minute before giving up.
  static constexpr int kMaxCopiesPerMinute = 1000;

  // The folder's full path; empty means no archive (the folder could not be made).
  void SetFolder(std::string folder);
  const std::string& Folder() const { return m_folder; }

  // "<folder>/SystemConfiguration_YYYY-MM-DD_hh-mm.txt", or with "_n" for
  // n >= 2; another base name in place of "SystemConfiguration" when given.
  std::string CopyPath(const LocalTime& when, int n, const char* baseName = kBaseName) const;
  // The first of those names for `when` that no file has yet; empty without
  // a folder or when all are taken.
  std::string FreePath(const LocalTime& when, const char* baseName) const;

  // Keeps a copy of the file under the first free name for `when`. False
  // (nothing changed) without a folder, without the file, or when no copy
  // could be made; the path of the copy is stored in archivedPath on success.
  bool KeepCopy(const std::string& filePath, const LocalTime& when, std::string* archivedPath = nullptr) const;

 private:
  std::string m_folder;
};

}  // namespace orun
