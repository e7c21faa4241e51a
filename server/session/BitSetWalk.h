#pragma once
// Read-only walks of a bit set.
//
// ForEachSetBit calls fn(bit) for every set bit of a set, in ascending order, skipping
// clear bytes whole. The set is only read (its state stays as it is), so a
// set that another thread writes may be walked; a bit set during the walk
// may or may not be seen.
#include "common/base/CBitSet.h"

namespace orun {

template <typename Fn>
void ForEachSetBit(const CBitSet& set, Fn fn) {
  for (std::uint16_t bit = set.FindSetBitFrom(0); bit != CBitSet::kNone;
       bit = set.FindSetBitFrom(static_cast<std::uint16_t>(bit + 1u))) {
    fn(static_cast<int>(bit));
  }
}

// Whether any bit is set, without touching the set's cached state: for a set
// another thread writes, where IsEmpty() could cache "all clear" just as the
// writer sets a bit.
inline bool HasAnySetBit(const CBitSet& set) { return set.FindSetBitFrom(0) != CBitSet::kNone; }

}  // namespace orun
