/*
 * Takes SIGINT and SIGTERM synchronously: both are blocked so that they stay pending, and a timed
 * wait later removes one from the pending set.
 */
#include "platform/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

namespace orun {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool WaitStopSignal(std::uint32_t timeoutMs) {
  const sigset_t set = StopSet();
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(timeoutMs / 1000);
  // The remainder keeps tv_nsec below one second: 1500 ms becomes 1 s and 500,000,000 ns.
  timeout.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
  int signal;
  // EINTR only means that some other signal's handler ran, so the wait starts again; a timeout
  // fails with EAGAIN and ends the loop.
  do signal = sigtimedwait(&set, nullptr, &timeout);
  while (signal < 0 && errno == EINTR);
  return signal == SIGINT || signal == SIGTERM;
}

}  // namespace orun
