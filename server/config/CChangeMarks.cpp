/*
 * Lays out one flat array of atomic bytes at compile time and turns an item and index into a
 * position in it. Set, Test and TestAndClear go through Position and return false when it finds no
 * mark, while TakeNext walks the member marks of one family directly. The layout is shared by all
 * instances; the bytes belong to each one.
 */
#include "server/config/CChangeMarks.h"

#include <array>

#include "common/records/ConfigurationLimits.h"

namespace orun {
namespace {

struct MarkRange {
  int offset = -1;         // first mark of the item; -1: the item has no mark
  int members = 0;         // 0: one mark for the whole item
  int defaultOffset = -1;  // mark of the default record (index -1)
};

struct MarkLayout {
  std::array<MarkRange, kChangeItemCount> items{};
  int size = 0;
};

// Zero stands for a single mark, which BuildLayout still gives one byte.
constexpr int MembersOf(ChangeItem item) {
  switch (item) {
    case ChangeItem::ClientCredentials:
    case ChangeItem::ClientOptions:
    case ChangeItem::AudioSettings:
    case ChangeItem::SelectorAssignments:
    case ChangeItem::AudioRestart:
    case ChangeItem::ListenSets:
    case ChangeItem::LastConnectTime:
    case ChangeItem::SelectorVolumeGains: return kMaxClients;
    case ChangeItem::Label: return kMaxLabels;
    case ChangeItem::FixedGroup: return kMaxFixedGroups;
    default: return 0;
  }
}

constexpr bool HasDefaultMark(ChangeItem item) {
  return item == ChangeItem::ClientOptions || item == ChangeItem::AudioSettings ||
         item == ChangeItem::SelectorAssignments;
}

// Hands out positions in type order: a family of 1000 members starting at 5 takes 5 to 1004, and
// its default mark, when it has one, takes 1005. The skipped type keeps offset -1, which RangeOf
// answers with nullptr.
constexpr MarkLayout BuildLayout() {
  MarkLayout layout;
  for (int t = 0; t < kChangeItemCount; ++t) {
    if (t == 19) continue;  // type 19 is not used
    const auto item = static_cast<ChangeItem>(t);
    const int members = MembersOf(item);
    layout.items[t].offset = layout.size;
    layout.items[t].members = members;
    layout.size += members > 0 ? members : 1;
    if (HasDefaultMark(item)) layout.items[t].defaultOffset = layout.size++;
  }
  return layout;
}

constexpr MarkLayout kLayout = BuildLayout();

const MarkRange* RangeOf(ChangeItem item) {
  const int t = static_cast<int>(item);
  if (t < 0 || t >= kChangeItemCount || kLayout.items[t].offset < 0) return nullptr;
  return &kLayout.items[t];
}

}  // namespace

CChangeMarks::CChangeMarks() : m_marks(new std::atomic<std::uint8_t>[kLayout.size]) { ClearAll(); }

int CChangeMarks::Position(ChangeItem item, int index) {
  const MarkRange* range = RangeOf(item);
  if (!range) return -1;
  if (range->members == 0) return range->offset;
  // Families without a default record have defaultOffset -1, so index -1 finds no mark there.
  if (index == -1) return range->defaultOffset;
  return (index >= 0 && index < range->members) ? range->offset + index : -1;
}

bool CChangeMarks::HasMark(ChangeItem item, int index) { return Position(item, index) >= 0; }

int CChangeMarks::MemberCount(ChangeItem item) {
  const MarkRange* range = RangeOf(item);
  return range ? range->members : 0;
}

bool CChangeMarks::Set(ChangeItem item, int index) {
  const int at = Position(item, index);
  if (at < 0) return false;
  // Release: an observer that takes the mark also sees the data written before it.
  m_marks[at].store(1, std::memory_order_release);
  return true;
}

bool CChangeMarks::Test(ChangeItem item, int index) const {
  const int at = Position(item, index);
  return at >= 0 && m_marks[at].load(std::memory_order_acquire) != 0;
}

bool CChangeMarks::TestAndClear(ChangeItem item, int index) {
  const int at = Position(item, index);
  // Acquire pairs with Set's release; the clear comes before the caller reads the data.
  return at >= 0 && m_marks[at].exchange(0, std::memory_order_acq_rel) != 0;
}

// To drain a family, call again with the returned index + 1. A mark set behind that point waits
// for the next walk from 0, and the default mark is not visited.
int CChangeMarks::TakeNext(ChangeItem item, int from) {
  const MarkRange* range = RangeOf(item);
  if (!range || range->members == 0) return -1;
  for (int index = from < 0 ? 0 : from; index < range->members; ++index) {
    std::atomic<std::uint8_t>& mark = m_marks[range->offset + index];
    // A relaxed look first keeps the scan of 20,000 labels cheap.
    if (mark.load(std::memory_order_relaxed) != 0 && mark.exchange(0, std::memory_order_acq_rel) != 0) return index;
  }
  return -1;
}

// Relaxed is enough, as clearing announces no data to another thread.
void CChangeMarks::ClearAll() {
  for (int i = 0; i < kLayout.size; ++i) m_marks[i].store(0, std::memory_order_relaxed);
}

}  // namespace orun
