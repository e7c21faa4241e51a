#pragma once
// An epoll set: many descriptors watched by one thread, each registered with
// a 64-bit tag that its events carry back. Level-triggered: a descriptor
// stays reported while it is readable (or writable, when asked).
//
// Threads: Add, Modify, Remove and Wait may be called from any thread; the
// tags mean what their one waiting thread decides.
#include <cstdint>

namespace orun {

struct EpollReady {
  std::uint64_t tag = 0;
  bool input = false;   // readable, or the peer hung up or failed
  bool output = false;  // room to write
};

class CEpollSet {
 public:
  CEpollSet();
  ~CEpollSet();
  CEpollSet(const CEpollSet&) = delete;
  CEpollSet& operator=(const CEpollSet&) = delete;

  // False when the set could not be made (reported at construction).
  bool IsValid() const { return m_fd >= 0; }
  // Each false on failure. output: report room to write as well as input.
  bool Add(int fd, std::uint64_t tag, bool output = false);
  bool Modify(int fd, std::uint64_t tag, bool output);
  bool Remove(int fd);
  // Waits up to timeoutMs (negative: without a limit) and fills at most
  // capacity entries; the count, 0 on a time-out or an interrupted wait.
  int Wait(EpollReady* ready, int capacity, int timeoutMs);

 private:
  int m_fd = -1;
};

}  // namespace orun
