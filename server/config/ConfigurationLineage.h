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
// change, else from its text when it holds labels, else none. The two sides
// of a pair did not always keep one time (a standing-by copy took its
// partner's only with a whole copy), so such a lineage carries a mark
// (kOldFileLineageMark) that a new identity never has: between two marked
// lineages the time alone decides, as before lineages (DescendsFrom), and
// the mark is kept in the file with the rest of the lineage.
//
// Threads: any (no state but the random source).
#include <cstdint>
#include <string_view>

namespace orun {

// The top bit: set in the lineage of a file written before lineages, clear in a new identity.
inline constexpr std::uint64_t kOldFileLineageMark = std::uint64_t{1} << 63;

// A new identity, never 0, without the mark.
std::uint64_t NewConfigurationLineage();
// The lineage of a file that names none: 0, or one with the mark.
std::uint64_t LineageOfUnmarkedFile(std::uint64_t lastChangeMs, bool hasLabels, std::u16string_view text);
// Whether the lineage was given to a file written before lineages.
inline bool IsOldFileLineage(std::uint64_t lineage) { return (lineage & kOldFileLineageMark) != 0; }

}  // namespace orun
