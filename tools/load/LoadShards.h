#pragma once
// How the harness spreads its stations over threads: each shard takes whole
// groups, so a talker and its listeners share a thread and a marker is timed
// where it was sent.
#include <vector>

namespace orun {

struct StationRange {
  int first = 0;
  int end = 0;  // one past the last station
};

// At most `threads` contiguous ranges of whole groups covering 0 .. stations - 1,
// none empty, their sizes within one group of each other.
std::vector<StationRange> SplitIntoShards(int stations, int group, int threads);

}  // namespace orun
