#pragma once
// SIGINT and SIGTERM as an orderly stop request. The main thread blocks both
// before it starts any other thread, so every thread inherits the mask and
// the signals stay pending until the main thread collects them.
#include <cstdint>

namespace orun {

void BlockStopSignals();
// True when SIGINT or SIGTERM arrived within timeoutMs (0 only looks).
bool WaitStopSignal(std::uint32_t timeoutMs);

}  // namespace orun
