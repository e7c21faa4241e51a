#pragma once
// How two servers of a pair tell whose configuration to keep: only one that
// descends from the one held (DescendsFrom) is taken, and of those the newer
// by the time of its last edit, on a tie the larger by its local clients
// (two files written before lineages, never edited since, say).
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

// The lineage a partner named (7010); unknown from a partner older than
// lineages, which names none.
struct PartnerLineage {
  bool known = false;
  std::uint64_t lineage = 0;
};

// Whether the partner's configuration may replace one of lineage own: the
// two are one configuration (edited on either side), or own has none (empty
// and never edited), or the partner named none, or both lineages were given
// to files written before lineages (kOldFileLineageMark: the two sides'
// files may differ in time, so the time decides, as it did before). A file
// of that kind against a configuration born since is not one. Otherwise
// this server keeps its own.
bool DescendsFrom(const PartnerLineage& partner, std::uint64_t own);

// The lineage of the process's configuration; 0 without one.
std::uint64_t LocalConfigurationLineage();

}  // namespace orun
