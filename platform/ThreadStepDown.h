#pragma once
// Puts the calling thread one step below the scheduling it inherited, so
// that among threads started from one real-time thread, work that can wait
// (encoding and sending) yields to work that cannot (reception): among
// real-time equals the first one in keeps the core for as long as it runs.

namespace orun {

// A real-time thread goes one priority lower (never below the class's
// lowest); any other thread five nice steps nicer. True when it changed.
bool StepDownCurrentThread();

}  // namespace orun
