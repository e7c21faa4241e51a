#pragma once
// The two control mutexes that serialise changes of the audio path across
// threads. Data processing holds its mutex while it hands mix sets over; the
// mixer holds its mutex every cycle and while the prompt list changes; a
// client logout holds both. Whoever takes both takes data processing first,
// then the mixer, and releases them in the opposite order, so no two threads
// can wait for each other. Every wait is bounded (kControlMutexWaitMs, with
// CTimedLock); a wait that runs out is traced and the work goes on.
//
// Threads: any thread; the mutexes live for the whole process.
#include <cstdint>
#include <mutex>

namespace orun {

inline constexpr std::uint32_t kControlMutexWaitMs = 200;

std::timed_mutex& DataProcessingControlMutex();
std::timed_mutex& MixerControlMutex();

}  // namespace orun
