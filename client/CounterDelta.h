#pragma once
// The growth of a cumulative 32-bit counter between two reads a second
// apart, as the statistics dialog takes it. A previous value of 0 gives 0
// (the counter was not running yet at the last read). A value below the
// previous one means the counter started again (an audio restart renews the
// filters, a new login the server's counts): its growth is its new value,
// never a negative or wrapped difference.
#include <cstdint>

namespace orun {

constexpr std::uint32_t CounterDelta(std::uint32_t current, std::uint32_t previous) {
  if (previous == 0) return 0;
  return current >= previous ? current - previous : current;
}

}  // namespace orun
