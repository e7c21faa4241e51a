/*
 * Maps a registry root to a folder and reads and changes the registry file in it. Read returns a
 * shared, read-only document and parses again only when the file's stamp differs from the cached
 * one. Modify leaves the cache aside: it takes the root's lock, parses the current text, applies
 * the caller's edit and writes the result. The cache has its own mutex, while the lock file orders
 * writers across threads and processes. CanWrite should come before the first Modify, since it
 * creates the folder.
 */
#include "platform/registry/CRegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/PlatformLog.h"
#include "platform/File.h"

namespace orun {
namespace {

// With 25 errors, 10 are traced one by one and a last message counts the other 15.
constexpr std::size_t kTracedErrorsPerFile = 10;

// File names are appended directly to the folder, so it must end in a slash.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string RootFolder(RegistryRoot root) {
  if (root == RegistryRoot::Machine) {
    const char* dir = std::getenv("ORUN_SYSTEM_DIR");
    return WithSlash(dir && *dir ? dir : "/var/lib/orun/registry");
  }
  // Variables that are set but empty count as unset. The order is ORUN_USER_DIR, then orun below
  // XDG_CONFIG_HOME, then .config/orun below HOME.
  if (const char* dir = std::getenv("ORUN_USER_DIR"); dir && *dir) return WithSlash(dir);
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return WithSlash(std::string(xdg) + "/orun");
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/orun/";
}

// AT_EACCESS tests the effective user and group, which are the ones that decide a later open;
// plain access would test the real ones.
bool MayWrite(const std::string& path) { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

// The parsed content of each registry file this process has read, by path,
// valid while the file's stamp is unchanged.
struct CachedFile {
  FileStamp stamp;
  std::shared_ptr<const CRegistryDocument> document;
};
std::mutex g_cacheMutex;
std::map<std::string, CachedFile>& Cache() {
  static std::map<std::string, CachedFile> cache;  // guarded by g_cacheMutex
  return cache;
}

void TraceParseErrors(const std::string& path, const CRegistryDocument& document) {
  const auto& errors = document.Errors();
  for (std::size_t i = 0; i < errors.size() && i < kTracedErrorsPerFile; ++i) {
    PlatformLog("***WARNING*** Registry file %s: line %zu: %s", path.c_str(), errors[i].lineNumber,
               errors[i].reason.c_str());
  }
  if (errors.size() > kTracedErrorsPerFile) {
    PlatformLog("***WARNING*** Registry file %s: %zu further malformed lines", path.c_str(),
               errors.size() - kTracedErrorsPerFile);
  }
}

// The root's advisory lock, held for the object's life.
class CRootLock {
 public:
  CRootLock(const std::string& path, unsigned mode) {
    // flock belongs to the open file description, and each object opens its own, so two threads of
    // one process exclude each other as well.
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (m_fd < 0) return;
    while (flock(m_fd, LOCK_EX) != 0) {
      // A signal may interrupt the wait, which is no reason to give up the lock.
      if (errno == EINTR) continue;
      close(m_fd);
      m_fd = -1;
      return;
    }
  }
  ~CRootLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  CRootLock(const CRootLock&) = delete;
  CRootLock& operator=(const CRootLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace

CRegistryStore::CRegistryStore(RegistryRoot root) : m_root(root), m_folder(RootFolder(root)) {}

const char* CRegistryStore::RootName() const { return m_root == RegistryRoot::User ? "per-user" : "machine-wide"; }

std::shared_ptr<const CRegistryDocument> CRegistryStore::Read() const {
  const std::string path = FilePath();
  // Taken before the text is read: if the file changes in between, the newer text is cached under
  // the older stamp and the next Read parses again. The opposite order could keep old text under a
  // new stamp.
  const std::optional<FileStamp> stamp = GetFileStamp(path);
  if (!stamp) {
    // A file that does not exist yet is an empty registry, not an error; callers get null only for
    // real failures.
    if (errno == ENOENT || errno == ENOTDIR) return std::make_shared<const CRegistryDocument>();
    PlatformLog("***ERROR*** Cannot read %s registry file %s (%s)", RootName(), path.c_str(), std::strerror(errno));
    return nullptr;
  }
  {
    // Held for the lookup alone, so a slow read does not block other files. Two threads may then
    // parse the same file, and the later one replaces the entry.
    std::lock_guard lock(g_cacheMutex);
    const auto it = Cache().find(path);
    if (it != Cache().end() && it->second.stamp == *stamp) return it->second.document;
  }
  std::string error;
  const std::optional<std::string> text = ReadWholeFile(path, &error, kMaxFileBytes);
  if (!text) {
    PlatformLog("***ERROR*** Cannot read %s registry file (%s)", RootName(), error.c_str());
    return nullptr;
  }
  auto document = std::make_shared<const CRegistryDocument>(CRegistryDocument::Parse(*text));
  // Cache hits return earlier, so the same malformed lines are not traced again on every query.
  TraceParseErrors(path, *document);
  std::lock_guard lock(g_cacheMutex);
  Cache()[path] = CachedFile{*stamp, document};
  return document;
}

bool CRegistryStore::CanWrite() const {
  if (!FileExists(m_folder)) {
    if (!CreateFolders(m_folder)) return false;
    // A new per-user root is private to its user.
    if (m_root == RegistryRoot::User && chmod(m_folder.c_str(), 0700) != 0) return false;
  }
  const std::string lockPath = m_folder + "registry.lock";
  // Opens the lock file with the same flags as CRootLock, creating it if needed, so a lock that
  // could not be opened shows up here.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, FileMode());
  if (fd < 0) return false;
  close(fd);
  const std::string path = FilePath();
  return MayWrite(m_folder) && (!FileExists(path) || MayWrite(path));
}

void CRegistryStore::TightenUserFolder() const {
  // The per-user file holds passwords: a folder others may write lets them
  // replace it, so an existing one that allows that is made private.
  struct stat st {};
  // Mode 0775 has the group write bit and is tightened to 0700; 0755 has neither bit and is left
  // alone. A folder owned by another user is skipped.
  if (stat(m_folder.c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
  if (chmod(m_folder.c_str(), 0700) == 0)
    PlatformLog("Registry folder %s was writable by others; now private to its user", m_folder.c_str());
}

bool CRegistryStore::Modify(const std::function<bool(CRegistryDocument&)>& edit, std::string* error) const {
  const std::string path = FilePath();
  std::string reason;
  if (m_root == RegistryRoot::User) TightenUserFolder();
  // Held until the function returns, so reading, editing and writing form one step and writers
  // cannot overwrite each other's changes.
  const CRootLock lock(m_folder + "registry.lock", FileMode());
  if (!lock.Held()) {
    reason = std::string("cannot lock ") + m_folder + "registry.lock: " + std::strerror(errno);
  } else {
    // A missing file starts as empty text. A failed read leaves text without a value, which skips
    // the write and so keeps the existing file.
    std::optional<std::string> text = std::string();
    if (FileExists(path)) text = ReadWholeFile(path, &reason, kMaxFileBytes);
    if (text) {
      CRegistryDocument document = CRegistryDocument::Parse(*text);
      // An edit that returns false ends in success without a write, leaving the file and its stamp
      // as they were.
      if (!edit(document) || WriteFileAtomic(path, document.Serialize(), &reason, FileMode())) return true;
    }
  }
  PlatformLog("***ERROR*** Cannot write %s registry file (%s)", RootName(), reason.c_str());
  if (error) *error = reason;
  return false;
}

}  // namespace orun
