#pragma once
// The process-wide timer resolution Crossbar asks for at start-up (1 ms) so
// that its 1 ms and 5 ms sleeps end on time, and gives back at exit (0).
// On Linux the request tightens the kernel's timer slack of the calling
// thread, which the threads it starts afterwards inherit; each change is
// traced with the sleep granularity measured before and after it.
//
// Threads: called by the main thread only.
#include <cstdint>

namespace orun {

// periodMs 0 only ends the current request; the same period twice changes nothing.
void SetSystemTimerResolution(std::uint16_t periodMs);
// The period currently requested, 0 when none.
std::uint16_t SystemTimerResolution();
// Longest of ten 1 ms sleeps, rounded to whole milliseconds.
std::uint16_t MeasureSleepGranularityMs();

}  // namespace orun
