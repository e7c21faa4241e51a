/*
 * Maps a (category, system, kind, number) identity to a label id through arithmetic on three flat
 * arrays: entries, highest numbers per table and in-use flags per system. Register writes all
 * three, while Find and FindFrom read the entries. The shape checks must come before any offset is
 * computed, because the tables lie back to back and a number too large for one would land in the
 * next.
 */
#include "common/records/CLabelIndexTables.h"

#include <algorithm>
#include <array>

#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

struct CategoryShape {
  int systems;
  int kinds;          // kinds that have a table
  int kindCapacity[3];  // local kinds differ; RTS and Delec use [0] for every kind
};

// Indexed by the category value, so the rows must stay in the order local, RTS, Delec. The offsets
// and table numbers below lay out their blocks in the same order.
constexpr std::array<CategoryShape, 3> kShapes{{
    {kMaxLocalSystems, 3, {kMaxClients, kMaxPartyLines, kMaxFixedGroups}},
    {kMaxRtsSystems, kRtsKinds, {kRtsNumbers, 0, 0}},
    {kMaxDelecSystems, kDelecChannels, {kDelecKeys, 0, 0}},
}};

// One local system takes 1000 + 50 + 100 = 1150 entries, its three kinds being of unequal size.
// That is why local offsets need a per-kind start while the other categories simply multiply.
constexpr int kLocalSystemEntries = kMaxClients + kMaxPartyLines + kMaxFixedGroups;
constexpr int kLocalTables = kMaxLocalSystems * 3;
constexpr int kRtsTables = kMaxRtsSystems * kRtsKinds;
constexpr int kDelecTables = kMaxDelecSystems * kDelecChannels;
constexpr int kTableCount = kLocalTables + kRtsTables + kDelecTables;
constexpr int kSystemCount = kMaxLocalSystems + kMaxRtsSystems + kMaxDelecSystems;

constexpr int kLocalEntries = kMaxLocalSystems * kLocalSystemEntries;
constexpr int kRtsEntries = kRtsTables * kRtsNumbers;
constexpr int kDelecEntries = kDelecTables * kDelecKeys;
constexpr int kEntryCount = kLocalEntries + kRtsEntries + kDelecEntries;

// Offset of a table's first entry in the one block of entries.
int EntryOffset(int category, int systemIndex, int kind) {
  // Checks nothing itself, so callers validate the identity first. Local system 2, kind 1 starts
  // at 2 x 1150 + 1000 = 3300; RTS system 1, kind 2 starts at 36800 + (1 x 9 + 2) x 960 = 47360.
  switch (category) {
    case kSystemLocal: {
      static constexpr int kKindOffset[3] = {0, kMaxClients, kMaxClients + kMaxPartyLines};
      return systemIndex * kLocalSystemEntries + kKindOffset[kind];
    }
    case kSystemRts:
      return kLocalEntries + (systemIndex * kRtsKinds + kind) * kRtsNumbers;
    default:
      return kLocalEntries + kRtsEntries + (systemIndex * kDelecChannels + kind) * kDelecKeys;
  }
}

}  // namespace

CLabelIndexTables::CLabelIndexTables()
    : m_entries(new std::int16_t[kEntryCount]),
      m_highest(new std::uint16_t[kTableCount]),
      m_inUse(new std::uint8_t[kSystemCount]) {
  // The arrays come from new[] without initial values, so nothing may read them before this call.
  Clear();
}

void CLabelIndexTables::Clear() {
  std::fill_n(m_entries.get(), kEntryCount, kNoLabel);
  std::fill_n(m_highest.get(), kTableCount, std::uint16_t{0});
  std::fill_n(m_inUse.get(), kSystemCount, std::uint8_t{0});
}

int CLabelIndexTables::SystemCount(int category) {
  return (category >= 0 && category < 3) ? kShapes[category].systems : 0;
}

int CLabelIndexTables::KindCount(int category) {
  return (category >= 0 && category < 3) ? kShapes[category].kinds : 0;
}

int CLabelIndexTables::Capacity(int category, int kind) {
  if (kind < 0 || kind >= KindCount(category)) return 0;
  return category == kSystemLocal ? kShapes[0].kindCapacity[kind] : kShapes[category].kindCapacity[0];
}

bool CLabelIndexTables::HasTable(int category, int systemIndex, int kind) {
  return systemIndex >= 0 && systemIndex < SystemCount(category) && kind >= 0 && kind < KindCount(category);
}

int CLabelIndexTables::SystemNumber(int category, int systemIndex) {
  if (systemIndex < 0 || systemIndex >= SystemCount(category)) return -1;
  // Numbers the systems of all categories in one run for m_inUse: Delec system 2 is 32 + 31 + 2 =
  // 65.
  switch (category) {
    case kSystemLocal: return systemIndex;
    case kSystemRts: return kMaxLocalSystems + systemIndex;
    default: return kMaxLocalSystems + kMaxRtsSystems + systemIndex;
  }
}

int CLabelIndexTables::TableNumber(int category, int systemIndex, int kind) {
  if (!HasTable(category, systemIndex, kind)) return -1;
  // Position in m_highest, counted in tables and not in entries: RTS system 1, kind 2 is 96 + 9 +
  // 2 = 107.
  switch (category) {
    case kSystemLocal: return systemIndex * 3 + kind;
    case kSystemRts: return kLocalTables + systemIndex * kRtsKinds + kind;
    default: return kLocalTables + kRtsTables + systemIndex * kDelecChannels + kind;
  }
}

bool CLabelIndexTables::Register(int category, int systemIndex, int kind, int number, std::int16_t labelId) {
  const int system = SystemNumber(category, systemIndex);
  if (system < 0) return false;
  const int table = TableNumber(category, systemIndex, kind);
  if (table < 0) {
    // Local routes and relays are known systems without an index table.
    if (category == kSystemLocal && (kind == kKindRoute || kind == kKindRelay)) {
      m_inUse[system] = 1;
      return true;
    }
    return false;
  }
  // Checked before the in-use flag is set, so a refused number leaves no trace. For the routes and
  // relays above, the number is not looked at.
  if (number < 0 || number >= Capacity(category, kind)) return false;
  m_inUse[system] = 1;
  m_entries[EntryOffset(category, systemIndex, kind) + number] = labelId;
  // Only ever raised here, also when -1 is written to unregister. The highest number is therefore
  // an upper bound for searches and may point at an empty entry; Clear brings it back to 0.
  if (number > m_highest[table]) m_highest[table] = static_cast<std::uint16_t>(number);
  return true;
}

std::int16_t CLabelIndexTables::Find(int category, int systemIndex, int kind, int number) const {
  if (!HasTable(category, systemIndex, kind) || number < 0 || number >= Capacity(category, kind)) return kNoLabel;
  const std::int16_t id = m_entries[EntryOffset(category, systemIndex, kind) + number];
  return id == 0 ? kNoLabel : id;
}

int CLabelIndexTables::Highest(int category, int systemIndex, int kind) const {
  const int table = TableNumber(category, systemIndex, kind);
  // 0 can mean no such table, an empty table or a label at number 0; Find tells the last two
  // apart.
  return table < 0 ? 0 : m_highest[table];
}

bool CLabelIndexTables::IsSystemInUse(int category, int systemIndex) const {
  const int system = SystemNumber(category, systemIndex);
  return system >= 0 && m_inUse[system] != 0;
}

std::int16_t CLabelIndexTables::FindFrom(int category, int systemIndex, int kind, int from) const {
  const int table = TableNumber(category, systemIndex, kind);
  if (table < 0 || from < 0) return kNoLabel;
  const std::int16_t* entries = &m_entries[EntryOffset(category, systemIndex, kind)];
  // The highest number is below the table's capacity, so the walk stays inside the table, and a
  // start above it ends at once. With labels at 3 and 7, a search from 4 returns the label id
  // stored at 7, not the number 7.
  for (int n = from; n <= m_highest[table]; ++n) {
    if (entries[n] != kNoLabel && entries[n] != 0) return entries[n];
  }
  return kNoLabel;
}

}  // namespace orun
