#pragma once
// Floating-point values below the normal range (denormals) take the
// processor tens of times longer than normal ones. A codec's filters decay
// into that range on exact silence, which a mix of stations between their
// words often is: an Opus encoder fed such mixes spent a seventh of its
// time in one filter of its signal analysis. Flushed to zero, they cost
// nothing, and nothing audible changes (they are far below the quietest
// 16-bit sample).

namespace orun {

// The calling thread's float arithmetic treats denormals as zero, in and
// out. Threads it starts afterwards inherit the mode.
void FlushDenormalsOnCurrentThread();

}  // namespace orun
