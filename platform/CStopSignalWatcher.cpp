/*
 * Turns SIGINT and SIGTERM into calls of onSignal on a separate thread. The constructor makes the
 * signalfd and then starts Run, which polls it together with m_stop. The destructor signals
 * m_stop, joins the thread and only then closes the signalfd, so Run never polls a closed
 * descriptor.
 */
#include "platform/CStopSignalWatcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/PlatformLog.h"

namespace orun {

CStopSignalWatcher::CStopSignalWatcher(std::function<void()> onSignal) : m_onSignal(std::move(onSignal)) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  m_signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (m_signalFd < 0) {
    PlatformLog("stop signals cannot be watched: %s", std::strerror(errno));
    return;
  }
  m_thread = std::thread([this] { Run(); });
}

CStopSignalWatcher::~CStopSignalWatcher() {
  m_stop.Signal();
  if (m_thread.joinable()) m_thread.join();
  if (m_signalFd >= 0) close(m_signalFd);
}

void CStopSignalWatcher::Run() {
  pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stop.Handle(), POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is looked at first: a signal pending at the same wake-up is not handed on.
    if (fds[1].revents) return;
    // The descriptor is non-blocking, so the reads end when no signal is pending and poll sleeps
    // again.
    signalfd_siginfo info;
    while (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) m_onSignal();
  }
}

}  // namespace orun
