/*
 * Lists a folder by taking type, stamp and ownership of an entry from a single lstat, so they
 * describe the same moment.
 */
#include "platform/FolderFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace orun {

std::optional<std::vector<FolderFile>> ListFolderFiles(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::vector<FolderFile> files;
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = readdir(dir.get())) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link is left out even when it points to a regular
    // file.
    if (lstat((base + entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    FolderFile file;
    file.name = entry->d_name;
    file.stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    file.stamp.inode = info.st_ino;
    file.stamp.size = static_cast<std::uint64_t>(info.st_size);
    // This user's file passes with mode 0644 but not with 0664.
    file.writtenOnlyByUser = info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    files.push_back(std::move(file));
  }
  return files;
}

// Follows links, unlike the listing: a link to a folder counts.
bool FolderExists(const std::string& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace orun
