#pragma once
// Ports for tests on 127.0.0.1: the kernel picks a free one.
#include <cstdint>

namespace orun::test {

// A TCP port that was free a moment ago (bind to port 0, read it, close).
std::uint16_t FreeTcpPort();
std::uint16_t FreeUdpPort();

}  // namespace orun::test
