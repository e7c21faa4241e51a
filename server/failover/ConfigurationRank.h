#pragma once
// How two servers of a pair tell whose configuration to keep: the newer by
// the time of its last edit, on a tie the larger by its local clients (two
// configurations never edited since they were written by hand, say).
//
// Threads: any; LocalConfigurationRank takes the store's read lock, so it is
// never called while that lock is held.
#include <compare>
#include <cstdint>

namespace orun {

struct ConfigurationRank {
  std::uint64_t changeMs = 0;  // CConfigurationData::LastChangeMs
  std::uint16_t clients = 0;   // local client labels
  auto operator<=>(const ConfigurationRank&) const = default;
};

// The rank of the process's configuration (SessionEnvironment); zero without one.
ConfigurationRank LocalConfigurationRank();

}  // namespace orun
