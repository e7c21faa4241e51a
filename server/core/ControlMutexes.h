#pragma once
// The two control mutexes of the audio path. Data processing holds its own
// while it resolves and hands mix sets over; the mixer's guards every cycle,
// the mix-set hand-over, the logout and every change of the prompt list.
// Lock order: always data processing before mixer, never the reverse.
//
// Threads: any thread. Waiters give up after 200 ms (traced) instead of
// blocking; the mixer itself only tries, so it never waits in its cycle.
#include <cstdint>
#include <mutex>

namespace orun {

inline constexpr std::uint32_t kControlMutexWaitMs = 200;

std::timed_mutex& DataProcessingControlMutex();
std::timed_mutex& MixerControlMutex();

// Waits up to 200 ms for the mixer's mutex; false (traced) on a time-out.
// Whoever gets true unlocks MixerControlMutex() when done.
[[nodiscard]] bool AcquireMixerControl();
// The same for data processing.
[[nodiscard]] bool AcquireDataProcessingControl();

}  // namespace orun
