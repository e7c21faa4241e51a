#pragma once
// The SIP client threads' count and stop flag, shared by the thread set that
// starts and stops them and the threads themselves.
//
// Threads: any thread; atomics.
#include <atomic>

namespace orun {

std::atomic<int>& SipClientThreadCount();
std::atomic<bool>& SipClientStopFlag();

}  // namespace orun
