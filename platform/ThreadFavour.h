#pragma once
// Gives the calling thread the largest share the normal (time-shared)
// scheduling class offers: nice -20. Crossbar's link loops take it: their
// peers close a link after 3,500 ms without a frame, and beside many
// ordinary programs busy on the same cores a loop at nice 0 got so small a
// share that a link went 4.5 s without a frame from Crossbar
// (docs/performance.md, "No live station dropped on a busy host"). It stays
// in the normal class, below real-time audio threads.

namespace orun {

// A thread of the normal class goes to nice -20; a real-time thread is left
// as it is. False when the change is not permitted (the thread keeps its
// nice value).
bool FavourCurrentThread();

}  // namespace orun
