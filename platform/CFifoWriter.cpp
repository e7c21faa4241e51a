#include "platform/CFifoWriter.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orun {
namespace {

// write(2) with SIGPIPE held back for this thread: a SIGPIPE the write
// raises is taken off the thread's pending set before the mask returns, so
// neither the default action (ending the process) nor a handler runs. One
// already pending before the write is left for its owner.
ssize_t WriteHoldingSigpipe(int fd, const void* data, std::size_t size) {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  ssize_t written = 0;
  do {
    written = write(fd, data, size);
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !wasPending) {
    const timespec now{};
    while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

}  // namespace

int CFifoWriter::Make(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) == 0 || errno == EEXIST) return 0;
  return -errno;
}

int CFifoWriter::Open(const std::string& path) {
  Close();
  int fd = -1;
  do {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -errno;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
    // A plain file of that name would take every trap and grow for ever.
    close(fd);
    return -ENXIO;
  }
  m_fd = fd;
  return 0;
}

int CFifoWriter::Write(const void* data, std::size_t size) {
  if (m_fd < 0) return -EBADF;
  const ssize_t written = WriteHoldingSigpipe(m_fd, data, size);
  if (written < 0) return -errno;
  return static_cast<std::size_t>(written) == size ? 0 : -EAGAIN;
}

void CFifoWriter::Close() {
  if (m_fd < 0) return;
  close(m_fd);
  m_fd = -1;
}

}  // namespace orun
