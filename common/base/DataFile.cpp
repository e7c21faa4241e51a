/*
 * Reads, writes and sums whole files, each named by a folder and a bare file name. ReadDataFile,
 * WriteDataFile and ComputeFileChecksum first get their path from DataFilePath and stop when it is
 * empty, so the name check sits in one place. RemoveFile works on a finished path instead.
 */
#include "common/base/DataFile.h"

#include <cerrno>
#include <cstdio>

#include "common/log/Trace.h"
#include "platform/File.h"

namespace orun {
namespace {

constexpr std::size_t kChunkBytes = 65536;

}  // namespace

namespace {

// An empty dataFolder gets no '/', so the result stays relative to the current folder instead of
// landing in the root.
std::string SubFolder(std::string_view dataFolder, const char* name) {
  std::string folder(dataFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

}  // namespace

std::string GraphicsFolderIn(std::string_view dataFolder) { return SubFolder(dataFolder, "Graphics Files"); }
std::string SoundFolderIn(std::string_view dataFolder) { return SubFolder(dataFolder, "Sound Files"); }

std::string DataFilePath(const std::string& folder, std::string_view fileName) {
  const std::string safe = SafeFileName(fileName);
  // A safe form of another length means SafeFileName altered the name; it is then refused, not
  // quietly used as a different file.
  if (safe.empty() || safe.size() != fileName.size()) {
    // The copy ends the view with the NUL that %s needs, and the cut to 200 bytes keeps a long
    // name from flooding the trace.
    std::string shown(fileName.substr(0, 200));
    TracePrint("***ERROR*** Data File name refused (not a plain file name) ... '%s'", shown.c_str());
    return {};
  }
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + safe;
}

bool ReadDataFile(std::string_view fileName, const std::string& folder, void* buffer, std::size_t maxBytes,
                  std::size_t& bytesRead) {
  bytesRead = 0;
  const std::string path = DataFilePath(folder, fileName);
  if (path.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return false;  // a missing file is an ordinary answer, not an error
  // A file longer than maxBytes is cut without an error: bytesRead then equals maxBytes.
  const std::size_t n = std::fread(buffer, 1, maxBytes, file);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may overwrite errno.
  const int error = errno;
  std::fclose(file);
  if (failed) {
    TracePrint("***ERROR*** Attempt to open Data File '%s' failed ... Error Code: 0x%x", path.c_str(),
               static_cast<unsigned>(error));
    return false;
  }
  bytesRead = n;
  return true;
}

bool WriteDataFile(std::string_view fileName, const std::string& folder, std::size_t byteCount, const void* data) {
  const std::string path = DataFilePath(folder, fileName);
  if (path.empty()) return false;
  std::string error;
  // The folder must exist before the write; the || skips the write when creating it failed, and
  // error keeps that reason.
  if (!CreateFolders(folder, &error) ||
      !WriteFileAtomic(path, std::string_view(static_cast<const char*>(data), byteCount), &error)) {
    TracePrint("***ERROR*** Attempt to write Data File '%s' failed ... %s", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// The sum wraps at 65536: 258 bytes of 0xFF add up to 65790, which gives 254. An empty file gives
// 0, and checksum is left untouched on failure.
bool ComputeFileChecksum(std::string_view fileName, const std::string& folder, std::uint16_t& checksum) {
  const std::string path = DataFilePath(folder, fileName);
  if (path.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return false;
  unsigned char chunk[kChunkBytes];
  std::uint16_t sum = 0;
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    for (std::size_t i = 0; i < n; ++i) sum = static_cast<std::uint16_t>(sum + chunk[i]);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return false;
  checksum = sum;
  return true;
}

std::string GetApplicationDataFolder(const std::string& makerFolder, const std::string& subFolder) {
  std::string path = DataHomeFolder() + "/" + makerFolder + "/";
  if (!subFolder.empty()) path += subFolder + "/";
  std::string error;
  if (!CreateFolders(path, &error)) {
    TracePrint("***ERROR*** Creation of Application Data directory '%s' failed ... %s", path.c_str(), error.c_str());
    return {};
  }
  return path;
}

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

}  // namespace orun
