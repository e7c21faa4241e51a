/*
 * Keeps the count and the flag as function-local statics, made on first use and shared by all
 * callers.
 */
#include "server/app/SipClientThreads.h"

namespace orun {

std::atomic<int>& SipClientThreadCount() {
  static std::atomic<int> count{0};
  return count;
}

std::atomic<bool>& SipClientStopFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace orun
