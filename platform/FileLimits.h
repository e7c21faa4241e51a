#pragma once
// The number of descriptors the process may hold open. A server with a
// thousand links needs several thousand; the usual default soft limit is
// 1,024, while the hard limit is far higher.
#include <cstdint>

namespace orun {

struct OpenFileLimit {
  std::uint64_t current = 0;  // the soft limit now in force
  std::uint64_t maximum = 0;  // the hard limit
};

// Raises the soft limit to the hard limit (idempotent); returns both after.
OpenFileLimit RaiseOpenFileLimit();

}  // namespace orun
