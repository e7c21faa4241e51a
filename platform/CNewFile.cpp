/*
 * Creates a file exclusively and writes it through one descriptor; call Close explicitly after the
 * last Write, because the destructor discards the error of its own Close.
 */
#include "platform/CNewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orun {

CNewFile::~CNewFile() { (void)Close(); }

int CNewFile::Create(const std::string& path) {
  (void)Close();
  m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  return m_fd >= 0 ? 0 : errno;
}

int CNewFile::Write(const void* data, std::size_t bytes) {
  if (m_fd < 0) return EBADF;
  const auto* from = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t written = write(m_fd, from, bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    from += written;
    bytes -= static_cast<std::size_t>(written);
  }
  return 0;
}

int CNewFile::Close() {
  if (m_fd < 0) return 0;
  const int result = close(m_fd);
  // Given up even when close failed, so a second Close returns 0 and cannot close a descriptor
  // number reused elsewhere.
  m_fd = -1;
  return result == 0 ? 0 : errno;
}

}  // namespace orun
