#pragma once
// A request's handler may ask for its answer to be held back a while (a
// refused login, answered later at each guess from an address) without the
// worker waiting: the handler names the delay here, the connection's stream
// keeps the answer's bytes instead of sending them, and the server hands
// them to CHeldAnswers, which sends them when due and closes the connection.
//
// Threads: one note per worker thread (thread-local); set by the handler and
// taken by the same worker after the request.
#include <cstdint>

namespace orun {

// The answer of the request this thread serves goes delayMs later.
void HoldThisAnswer(std::uint32_t delayMs);
// The delay asked for the request this thread serves; 0 when none.
std::uint32_t HeldAnswerDelayMs();
// The delay, cleared for the next request.
std::uint32_t TakeHeldAnswerDelayMs();

}  // namespace orun
