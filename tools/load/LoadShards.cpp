/*
 * Deals whole groups out in station order, each range starting where the last one ended.
 */
#include "tools/load/LoadShards.h"

#include <algorithm>

namespace orun {

std::vector<StationRange> SplitIntoShards(int stations, int group, int threads) {
  std::vector<StationRange> shards;
  if (stations <= 0 || group <= 0) return shards;
  const int groups = (stations + group - 1) / group;
  const int count = std::clamp(threads, 1, groups);
  int nextGroup = 0;
  for (int i = 0; i < count; ++i) {
    // The first groups % count shards take one group more: 100 groups over 6 threads give four
    // shards of 17, then two of 16.
    const int take = groups / count + (i < groups % count ? 1 : 0);
    const StationRange range{nextGroup * group, std::min((nextGroup + take) * group, stations)};
    shards.push_back(range);
    nextGroup += take;
  }
  return shards;
}

}  // namespace orun
