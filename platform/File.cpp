/*
 * Works out where the programs keep their data and does the file work: making folders, bounded
 * reads, replacing a file whole, keeping a copy, and queries. Both readers share ReadAtMost and
 * differ in what a longer file means to them. WriteFileAtomic fills a temporary file beside the
 * target and renames it over; one left by a run that ended in between is what
 * RemoveAtomicWriteLeftovers looks for. SetError builds its text from errno, so it must run before
 * another call can change that value.
 */
#include "platform/File.h"

#include <dirent.h>

#include <cctype>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orun {
namespace {

// Both /data and /data/ give /data/. An empty path would become the root folder, so
// CrossbarDataFolder tests for that before calling.
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string XdgDataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

void SetError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

std::atomic<AtomicWriteHook> g_atomicWriteHook{nullptr};

// Writes all bytes, retrying short writes and EINTR.
bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes 0 bytes counts as a failure, since retrying it could loop for ever.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string CrossbarDataFolder() {
  if (const char* dir = std::getenv("ORUN_DATA_DIR"); dir && *dir) return WithSlash(dir);
  return XdgDataHome() + "/orun/crossbar/";
}

std::string DataHomeFolder() { return XdgDataHome(); }

std::string ClientDataFolder(std::string_view program) {
  return XdgDataHome() + "/orun/" + std::string(program) + "/";
}

std::string CurrentProgramPath() {
  char path[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "crossbar";
  return std::string(path, static_cast<std::size_t>(length));
}

bool CreateFolders(const std::string& path, std::string* error, unsigned mode) {
  std::string partial;
  std::size_t pos = 0;
  // For /a/b/ the parts are an empty one (skipped), /a, /a/b and /a/b/, the last ending in a
  // harmless EEXIST. Folders made before a failure stay.
  while (pos <= path.size()) {
    const std::size_t next = path.find('/', pos);
    partial = path.substr(0, next == std::string::npos ? path.size() : next);
    if (!partial.empty() && mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
      SetError(error, "cannot create folder " + partial);
      return false;
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  // EEXIST also comes from a plain file of that name, so the end result is checked; stat follows
  // links, which lets a link to a folder pass.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "not a folder: " + path;
    return false;
  }
  return true;
}

namespace {

// Reads the file until its end or until more than maxBytes are held (the
// read stops there: *longer says so); nullopt with an error text when it
// cannot be opened or read.
std::optional<std::string> ReadAtMost(const std::string& path, std::uint64_t maxBytes, bool* longer,
                                      std::string* error) {
  *longer = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open " + path);
    return std::nullopt;
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(error, "cannot read " + path);
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // With maxBytes 100 and a file of 150 bytes, 100 are kept and the rest is dropped. A file of
    // exactly 100 is not longer: its next read returns 0. The held size never exceeds maxBytes, so
    // the subtraction below cannot wrap.
    if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
      data.append(buffer, static_cast<std::size_t>(maxBytes - data.size()));
      *longer = true;
      break;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return data;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error, std::uint64_t maxBytes) {
  bool longer = false;
  std::optional<std::string> data = ReadAtMost(path, maxBytes, &longer, error);
  // The caller gets the whole content or nothing, so the part already read is thrown away.
  if (data && longer) {
    if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  return data;
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t maxBytes, std::string* error) {
  bool longer = false;
  // A longer file is no failure here, so the flag is ignored.
  return ReadAtMost(path, maxBytes, &longer, error);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error, unsigned mode) {
  // The temporary name lies in the target's folder because rename works only within one file
  // system; mkostemp replaces the six X characters in place.
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot create temporary file for " + path);
    return false;
  }
  // mkostemp makes the file with mode 0600; fchmod sets the wanted mode exactly, without the
  // umask.
  bool ok = fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, bytes);
  // The bytes must be on disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  ok = ok && fsync(fd) == 0;
  if (!ok) SetError(error, "cannot write " + temp);
  // Closes on the failure path too; an error text already set by an earlier step is kept.
  if (close(fd) != 0 && ok) {
    SetError(error, "cannot close " + temp);
    ok = false;
  }
  if (ok) {
    // Runs with the temporary file complete and closed while the target still has its old content.
    if (AtomicWriteHook hook = g_atomicWriteHook.load(std::memory_order_acquire)) hook(temp);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, "cannot rename " + temp + " to " + path);
    ok = false;
  }
  if (!ok) {
    // unlink may overwrite errno, so the value is carried across it for the caller.
    const int cause = errno;
    unlink(temp.c_str());
    errno = cause;
    return false;
  }
  // Make the rename itself durable.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // The new content is already in place, so a failure to open or sync the folder does not change
  // the result.
  if (const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// For /d/state the pattern is state. plus six letters or digits, such as state.Ab3xY9. The
// temporary file of a running WriteFileAtomic looks the same, so the two must not run at once for
// one path.
int RemoveAtomicWriteLeftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  constexpr std::size_t kSuffixChars = 6;  // mkostemp's XXXXXX
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + kSuffixChars || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool suffixOk = true;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) suffixOk = suffixOk && std::isalnum(static_cast<unsigned char>(name[i]));
    if (!suffixOk) continue;
    const std::string full = folder + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a link with a matching name stays; only regular files owned
    // by the effective user are removed.
    if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (unlink(full.c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

void SetAtomicWriteHook(AtomicWriteHook hook) { g_atomicWriteHook.store(hook, std::memory_order_release); }

KeepCopyResult KeepCopyOfFile(const std::string& from, const std::string& to, unsigned mode) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT ? KeepCopyResult::SourceMissing : KeepCopyResult::Failed;
  // O_EXCL makes the name check and the creation one step, and an existing file at the target is
  // never overwritten.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (out < 0) {
    // errno is read before close, which may change it.
    const KeepCopyResult result = errno == EEXIST ? KeepCopyResult::NameTaken : KeepCopyResult::Failed;
    close(in);
    return result;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
      ok = false;
      break;
    }
  }
  // fsync and close stand left of the && so that they run even after a failed copy; the other way
  // round the descriptor would leak.
  ok = fsync(out) == 0 && ok;
  ok = close(out) == 0 && ok;
  close(in);
  if (!ok) unlink(to.c_str());  // no partial copy stays behind
  return ok ? KeepCopyResult::Kept : KeepCopyResult::Failed;
}


bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link whose target is gone counts as missing.
  return stat(path.c_str(), &st) == 0;
}

std::optional<std::int64_t> FileModifiedNs(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

std::optional<FileStamp> GetFileStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  // A file replaced through WriteFileAtomic has another inode than the one before, so the stamp
  // differs even when time and size agree.
  return FileStamp{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size)};
}

std::optional<std::uint64_t> FreeDiskBytes(const std::string& path) {
  struct statvfs vfs {};
  if (statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 are 4,096,000 bytes.
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Cuts at the last slash of either kind, so ../b.txt and C:\a\b.txt both give b.txt. The result is
// empty for a name that ends in a slash, is a dot or two dots, or holds a zero byte, so callers
// must handle an empty name.
std::string SafeFileName(std::string_view peerName) {
  const std::size_t cut = peerName.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? peerName : peerName.substr(cut + 1));
  if (name == "." || name == ".." || name.find('\0') != std::string::npos) return {};
  return name;
}

}  // namespace orun
