/*
 * Owns an epoll descriptor from construction to destruction and translates between the kernel's
 * event bits and the tag, input and output of EpollReady.
 */
#include "platform/CEpollSet.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PlatformLog.h"

namespace orun {

namespace {

constexpr int kEventsPerWait = 256;

epoll_event EventFor(std::uint64_t tag, bool output) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | (output ? EPOLLOUT : 0u);
  event.data.u64 = tag;
  return event;
}

}  // namespace

CEpollSet::CEpollSet() : m_fd(epoll_create1(EPOLL_CLOEXEC)) {
  if (m_fd < 0) PlatformLog("ERROR: epoll_create1() failed (%d)", errno);
}

CEpollSet::~CEpollSet() {
  if (m_fd >= 0) close(m_fd);
}

bool CEpollSet::Add(int fd, std::uint64_t tag, bool output) {
  epoll_event event = EventFor(tag, output);
  return epoll_ctl(m_fd, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool CEpollSet::Modify(int fd, std::uint64_t tag, bool output) {
  // EPOLL_CTL_MOD replaces the whole registration, so the tag must be given again even when only
  // output changes.
  epoll_event event = EventFor(tag, output);
  return epoll_ctl(m_fd, EPOLL_CTL_MOD, fd, &event) == 0;
}

bool CEpollSet::Remove(int fd) { return epoll_ctl(m_fd, EPOLL_CTL_DEL, fd, nullptr) == 0; }

int CEpollSet::Wait(EpollReady* ready, int capacity, int timeoutMs) {
  epoll_event events[kEventsPerWait];
  // One call yields at most 256 entries, however large capacity is; descriptors left over are
  // still ready at the next Wait.
  const int count = epoll_wait(m_fd, events, capacity < kEventsPerWait ? capacity : kEventsPerWait, timeoutMs);
  if (count <= 0) return 0;  // EINTR: the caller looks at its flags and waits again
  for (int i = 0; i < count; ++i) {
    ready[i].tag = events[i].data.u64;
    // A hang-up or error sets both flags, so a caller waiting for either direction wakes and meets
    // the failure.
    ready[i].input = (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
    ready[i].output = (events[i].events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0;
  }
  return count;
}

}  // namespace orun
