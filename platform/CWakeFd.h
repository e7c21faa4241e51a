#pragma once
// A wake-up descriptor (eventfd) that another thread signals to cut a poll
// wait short: a connection thread polls its socket together with one of these,
// so a close request or a stop is seen at once instead of after a sleep.
//
// Threads: Signal may be called from any thread; Clear and WaitForSocket only
// by the thread that polls. The descriptor lives as long as the object.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace orun {

class CWakeFd {
 public:
  CWakeFd();
  ~CWakeFd();
  CWakeFd(const CWakeFd&) = delete;
  CWakeFd& operator=(const CWakeFd&) = delete;

  // False when the descriptor could not be made (traced at construction);
  // the poll then simply runs to its time-out.
  bool IsValid() const { return m_fd >= 0; }
  void Signal();
  // Consumes every signal given so far.
  void Clear();
  // Waits until the descriptor is signalled or timeoutUs microseconds pass,
  // without consuming the signal; true when signalled. EINTR is retried.
  bool WaitUs(std::uint32_t timeoutUs) const;
  int Handle() const { return m_fd; }

 private:
  int m_fd = -1;
};

enum class SocketWait : std::uint8_t { TimedOut, SocketReady, Woken, Failed };
enum class SocketInterest : std::uint8_t { Input, Output };

// Waits until socketFd has input (or room to send), one of the wake
// descriptors (null entries skipped) is signalled, or timeoutMs passes. A
// socket that is both ready and woken reports SocketReady; callers check
// their flags after every wait anyway. EINTR is retried.
SocketWait WaitForSocket(int socketFd, SocketInterest interest, const CWakeFd* wakeA, const CWakeFd* wakeB,
                         int timeoutMs);
// The same with up to kMaxSocketWakes wake descriptors.
constexpr std::size_t kMaxSocketWakes = 4;
SocketWait WaitForSocket(int socketFd, SocketInterest interest, std::initializer_list<const CWakeFd*> wakes,
                         int timeoutMs);

}  // namespace orun
