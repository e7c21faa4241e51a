#pragma once
// A configuration's lineage: the identity of the configuration it grew
// from, which its edits keep and a whole copy to the failover partner hands
// on. Two servers hold the same configuration (edited on either side) while
// their lineages are equal; a configuration with no lineage yet (0: empty
// and never edited) is the one every other descends from. An own edit of a
// configuration without one gives it a new identity.
//
// A file written before lineages were kept has none in it; it is given one
// that the next reading of that file gives again: from its time of last
// change (a failover pair kept the same time on both sides), else from its
// text when it holds labels, else none.
//
// Threads: any (no state but the random source).
#include <cstdint>
#include <string_view>

namespace orun {

// A new identity, never 0.
std::uint64_t NewConfigurationLineage();
// The lineage of a file that names none.
std::uint64_t LineageOfUnmarkedFile(std::uint64_t lastChangeMs, bool hasLabels, std::u16string_view text);

}  // namespace orun
