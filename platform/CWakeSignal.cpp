#include "platform/CWakeSignal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace orun {
namespace {

constexpr std::uint32_t kIdle = 0;
constexpr std::uint32_t kSignalled = 1;
constexpr std::uint32_t kSleeping = 2;

// std::atomic<uint32_t> is a plain 32-bit word on Linux, as the futex wants.
std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

}  // namespace

void CWakeSignal::Signal() {
  // acq_rel: what the signaller wrote before is seen by the waiter that consumes the signal.
  if (m_word.exchange(kSignalled, std::memory_order_acq_rel) == kSleeping)
    syscall(SYS_futex, FutexWord(m_word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void CWakeSignal::Wait() { (void)WaitImpl(-1); }

bool CWakeSignal::WaitFor(int timeoutMs) { return WaitImpl(timeoutMs < 0 ? 0 : timeoutMs); }

bool CWakeSignal::WaitImpl(int timeoutMs) {
  timespec deadline{};
  if (timeoutMs >= 0) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_nsec -= 1000000000L;
      ++deadline.tv_sec;
    }
  }
  for (;;) {
    std::uint32_t word = m_word.load(std::memory_order_acquire);
    if (word == kSignalled) {
      if (m_word.compare_exchange_strong(word, kIdle, std::memory_order_acq_rel)) return true;
      continue;
    }
    if (word == kIdle && !m_word.compare_exchange_strong(word, kSleeping, std::memory_order_acq_rel)) continue;
    timespec left{};
    if (timeoutMs >= 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      long long ns = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
      if (ns <= 0) {
        // Give the sleeping mark back unless a signal arrived meanwhile.
        std::uint32_t sleeping = kSleeping;
        if (m_word.compare_exchange_strong(sleeping, kIdle, std::memory_order_acq_rel)) return false;
        continue;
      }
      left.tv_sec = static_cast<time_t>(ns / 1000000000LL);
      left.tv_nsec = static_cast<long>(ns % 1000000000LL);
    }
    // Sleeps only while the word still says kSleeping; EINTR, EAGAIN and
    // time-outs all lead back to the checks above.
    syscall(SYS_futex, FutexWord(m_word), FUTEX_WAIT_PRIVATE, kSleeping, timeoutMs >= 0 ? &left : nullptr, nullptr, 0);
  }
}

}  // namespace orun
