/*
 * Wraps an eventfd as a signal that poll can wait for. Signal adds one to the kernel's counter,
 * which keeps the descriptor readable until Clear reads it. The waits leave the count alone, so
 * the polling thread must call Clear itself, or its next wait returns at once. WaitForSocket puts
 * a socket and several such descriptors into one poll and tells which side ended it.
 */
#include "platform/CWakeFd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace orun {

CWakeFd::CWakeFd() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // The platform layer has no trace facility of its own; this is rare enough
  // (descriptor exhaustion) to go to standard error.
  if (m_fd < 0) std::fprintf(stderr, "ERROR: eventfd() failed (%d); waits will run to their time-out\n", errno);
}

CWakeFd::~CWakeFd() {
  if (m_fd >= 0) close(m_fd);
}

void CWakeFd::Signal() {
  if (m_fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter (never reached in practice) still leaves the fd readable.
  [[maybe_unused]] const ssize_t n = write(m_fd, &one, sizeof one);
}

// One read takes the whole count and resets it to zero, however many signals were given; with none
// pending the non-blocking read fails and changes nothing.
void CWakeFd::Clear() {
  if (m_fd < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(m_fd, &count, sizeof count);
}

bool CWakeFd::WaitUs(std::uint32_t timeoutUs) const {
  pollfd fd{m_fd, POLLIN, 0};
  // 1,500,000 us becomes 1 s and 500,000,000 ns; tv_nsec has to stay below 1,000,000,000 or ppoll
  // refuses it.
  const timespec timeout{static_cast<time_t>(timeoutUs / 1000000), static_cast<long>(timeoutUs % 1000000) * 1000};
  int ready;
  do {
    ready = ppoll(&fd, m_fd >= 0 ? 1 : 0, &timeout, nullptr);  // no descriptor: the time-out alone
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

SocketWait WaitForSocket(int socketFd, SocketInterest interest, const CWakeFd* wakeA, const CWakeFd* wakeB,
                         int timeoutMs) {
  return WaitForSocket(socketFd, interest, {wakeA, wakeB}, timeoutMs);
}

SocketWait WaitForSocket(int socketFd, SocketInterest interest, std::initializer_list<const CWakeFd*> wakes,
                         int timeoutMs) {
  pollfd fds[1 + kMaxSocketWakes];
  nfds_t count = 0;
  if (socketFd >= 0) fds[count++] = {socketFd, static_cast<short>(interest == SocketInterest::Output ? POLLOUT : POLLIN), 0};
  // Remembers whether slot 0 is the socket: with a negative socketFd the first wake descriptor
  // takes that slot, and its readiness must count as Woken.
  const nfds_t socketSlots = count;
  for (const CWakeFd* wake : wakes)
    if (wake != nullptr && wake->IsValid() && count < 1 + kMaxSocketWakes) fds[count++] = {wake->Handle(), POLLIN, 0};
  int ready;
  do {
    // To poll a negative time-out means no limit, so it is turned into a check that does not wait.
    ready = poll(fds, count, timeoutMs < 0 ? 0 : timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return SocketWait::Failed;
  if (ready == 0) return SocketWait::TimedOut;
  // Any bit counts, POLLERR and POLLHUP included, so the caller's next socket call meets the
  // error.
  if (socketSlots == 1 && fds[0].revents != 0) return SocketWait::SocketReady;
  return SocketWait::Woken;
}

}  // namespace orun
