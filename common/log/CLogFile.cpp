/*
 * Writes a text log as UTF-16LE behind a mutex, and reads activity logs back through plain
 * descriptors. Create and CreateDated both end in Open, which closes the old file, prepares the
 * new one and then publishes its descriptor under the lock; WriteText converts and hands over to
 * Write. Between that close and the publishing, writes are dropped and report success. The three
 * activity log functions share no state with the class, and their caller owns the descriptor.
 */
#include "common/log/CLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/log/Trace.h"
#include "platform/Text.h"

namespace orun {
namespace {

constexpr char kByteOrderMark[] = {'\xFF', '\xFE'};

// A write may take just part of the data, so the loop continues from where it stopped; an
// interrupted call is simply repeated.
bool WriteAll(int fd, const char* data, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = ::write(fd, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Folder "/logs" and base "A" at 09:05 on 2 March 2024 give "/logs/A_2024-03-02_09-05.txt"; a
// slash is added when the folder lacks one.
std::string CLogFile::DatedName(const std::string& folder, std::string_view baseName, const LocalTime& when) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d.txt", when.year, when.month, when.day, when.hour,
                when.minute);
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(baseName);
  path += stamp;
  return path;
}

std::int32_t CLogFile::Create(const std::string& path) { return Open(path, false); }

std::int32_t CLogFile::CreateDated(const std::string& folder, std::string_view baseName, const LocalTime& when) {
  // A restart within the same minute gives the same name; replacing the file
  // would wipe the lines that explain why the server restarted.
  return Open(DatedName(folder, baseName, when), true);
}

std::int32_t CLogFile::Open(const std::string& path, bool append) {
  Close();
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // Saved at once, since tracing may change errno. The mutex must not be held while tracing: the
    // trace sink can be this very log, whose Write takes the same mutex.
    const int error = errno;
    TracePrint("ERROR:  Unable to create %s file: %s (0x%x)", m_kind, path.c_str(), static_cast<unsigned>(error));
    return HresultFromErrno(error);
  }
  struct stat st {};
  // A file being appended to that already has content keeps its one mark at the start; a second
  // would land in the middle of the text.
  const bool empty = ::fstat(fd, &st) != 0 || st.st_size == 0;
  if (empty && !WriteAll(fd, kByteOrderMark, sizeof kByteOrderMark)) {
    const int error = errno;
    ::close(fd);
    TracePrint("ERROR:  Unable to create %s file: %s (0x%x)", m_kind, path.c_str(), static_cast<unsigned>(error));
    return HresultFromErrno(error);
  }
  // The descriptor becomes visible after the mark is written, so no other thread's line can come
  // before it.
  std::lock_guard lock(m_mutex);
  m_fd = fd;
  m_path = path;
  return 0;
}

std::int32_t CLogFile::Write(const void* data, std::size_t bytes) {
  std::lock_guard lock(m_mutex);
  if (m_fd < 0) return 0;
  return WriteAll(m_fd, static_cast<const char*>(data), bytes) ? 0 : HresultFromErrno(errno);
}

std::int32_t CLogFile::WriteText(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  // x86-64 is little-endian: char16_t in memory is already the file's UTF-16LE.
  return Write(wide.data(), wide.size() * sizeof(char16_t));
}

void CLogFile::Close() {
  std::lock_guard lock(m_mutex);
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool CLogFile::IsOpen() const {
  std::lock_guard lock(m_mutex);
  return m_fd >= 0;
}

std::string CLogFile::Path() const {
  std::lock_guard lock(m_mutex);
  return m_path;
}

std::int32_t OpenActivityLogFile(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    TracePrint("ERROR:  Unable to open Activity Log file: %s (0x%x)", path.c_str(), static_cast<unsigned>(error));
    return HresultFromErrno(error);
  }
  return 0;
}

// size is the buffer's capacity going in and the bytes read coming out; 0 with a success result
// means the end of the file for now. Each call continues where the last one on this descriptor
// stopped.
std::int32_t ReadActivityLogFile(int fd, void* buffer, std::size_t& size) {
  if (fd < 0) {
    size = 0;
    return 0;
  }
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    size = 0;
    return HresultFromErrno(errno);
  }
  size = static_cast<std::size_t>(n);
  return 0;
}

void CloseActivityLogFile(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace orun
