/*
 * Holds a client's selector entries as editable rows, with the split screen kept as a marker row
 * among them rather than as a number. Load turns a block into rows, the editing methods change
 * them by position, and Build turns them back into a block, recomputing the count and split
 * position. RowTexts renders a row for display. Load and the edits that add or alter a row also
 * pass it to Widen, which opens the columns it needs and never narrows them.
 */
#include "overseer/CSelectorRightList.h"

#include <algorithm>

#include "common/records/CLabelList.h"
#include "overseer/HotKeyTable.h"

namespace orun {
namespace {

constexpr const char* kHeaders[CSelectorRightList::kColumns] = {
    "Name", "Selector Type", "Latchable", "IFB", "ISO", "Spkr Dim", "Hot Key", "Always On"};
// Widths a hidden column takes once a row needs it.
constexpr int kLatchWidth = 61, kIfbIsoWidth = 40, kSpeakerDimWidth = 50, kHotKeyWidth = 120, kAlwaysOnWidth = 80;
// Both always-on bits are handled together as one three-way setting; see CycleAlwaysOn.
constexpr std::uint8_t kAlwaysOnBits = kEntryAlwaysOnVisible | kEntryAlwaysOnInvisible;

// Names the type of an entry without a label (labelId -1); TypeText does so for labelled entries.
// RowTexts picks between the two by the label id, not by the type.
const char* LayoutText(std::uint8_t type) {
  switch (type) {
    case kLayoutSpacer: return "SPACER";
    case kLayoutRowBreak: return "ROW BREAK";
    case kLayoutPageBreak: return "PAGE BREAK";
    case kLayoutCallNotification: return "CALL NOTIFICATION";
    default: return "";
  }
}

const char* TypeText(std::uint8_t type) {
  switch (type) {
    case kSelectorTalk: return "Talk Only";
    case kSelectorListen: return "Listen Only";
    case kSelectorTalkListen: return "Split Talk/Listen";
    default: return "";
  }
}

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

}  // namespace

const char* CSelectorRightList::Header(int column) { return kHeaders[column]; }

void CSelectorRightList::Load(const tagSelectorAssignments& block, std::optional<std::int16_t> hiddenLabel) {
  m_rows.clear();
  // The count comes from the block, so a negative one becomes 0 and a large one stops at the limit
  // before it is used as an index.
  const int count = std::clamp<int>(block.selectorCount, 0, kMaxSelectors);
  // A split beyond the last entry is treated as none: position 3 with 2 entries gives 0.
  const int split = block.splitScreenPosition > count ? 0 : block.splitScreenPosition;
  for (int i = 0; i < count; ++i) {
    // The marker goes in before the hidden-label test, so it keeps its place even when the entry
    // behind it is skipped. With split 3, it follows entries 0, 1 and 2.
    if (split != 0 && split == i) m_rows.push_back({true, {}});
    const tagSelectorAssignment& entry = block.entries[i];
    // A hidden entry gets no row at all, so a later Build writes the block without it.
    if (hiddenLabel && entry.labelId == *hiddenLabel) continue;
    m_rows.push_back({false, entry});
    Widen(m_rows.back());
  }
}

bool CSelectorRightList::Insert(int position, const Row& row) {
  // The marker and the entries have separate limits: one marker at most, and it does not use up an
  // entry's place. Build depends on both.
  if (row.marker ? HasMarker() : EntryCount() >= kMaxSelectors) return false;
  // Any position outside the list, such as -1 for no selection, means append.
  if (position < 0 || position > Count()) position = Count();
  m_rows.insert(m_rows.begin() + position, row);
  Widen(row);
  return true;
}

bool CSelectorRightList::Remove(int position) {
  if (position < 0 || position >= Count()) return false;
  m_rows.erase(m_rows.begin() + position);
  return true;
}

// Shared guard of the editing methods: null for a position out of range or for the marker, which
// has no entry to edit. The pointer is valid only until rows are inserted or removed.
CSelectorRightList::Row* CSelectorRightList::EntryRow(int position) {
  if (position < 0 || position >= Count() || m_rows[position].marker) return nullptr;
  return &m_rows[position];
}

bool CSelectorRightList::ToggleFlag(int position, std::uint8_t flag) {
  Row* row = EntryRow(position);
  if (row == nullptr) return false;
  row->entry.flags ^= flag;
  Widen(*row);
  return true;
}

bool CSelectorRightList::CycleAlwaysOn(int position) {
  Row* row = EntryRow(position);
  if (row == nullptr) return false;
  const std::uint8_t now = row->entry.flags & kAlwaysOnBits;
  // Steps from off to visible to invisible and back to off. An entry with both bits set also goes
  // to off.
  const std::uint8_t next = now == 0 ? kEntryAlwaysOnVisible : now == kEntryAlwaysOnVisible ? kEntryAlwaysOnInvisible : 0;
  row->entry.flags = static_cast<std::uint8_t>((row->entry.flags & ~kAlwaysOnBits) | next);
  Widen(*row);
  return true;
}

bool CSelectorRightList::SetHotKey(int position, std::uint16_t hotkey) {
  Row* row = EntryRow(position);
  if (row == nullptr) return false;
  row->entry.hotkey = hotkey;
  Widen(*row);
  return true;
}

// Writes the entries, their count and the split position; other fields of the block, and entries
// past the new count, keep what the caller had there.
void CSelectorRightList::Build(tagSelectorAssignments& block) const {
  int count = 0, split = 0;
  for (const Row& row : m_rows) {
    // The split is the number of entries above the marker, so the marker itself takes no slot:
    // three entries, the marker and two more give count 5 and split 3.
    if (row.marker) split = count;
    else block.entries[count++] = row.entry;
  }
  block.selectorCount = static_cast<std::int16_t>(count);
  block.splitScreenPosition = static_cast<std::uint16_t>(split);
}

bool CSelectorRightList::HasMarker() const {
  return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.marker; });
}

CSelectorRightList::Texts CSelectorRightList::RowTexts(int position, const CLabelList& labels) const {
  Texts texts;
  const Row& row = m_rows[position];
  if (row.marker) {
    texts[kName] = "-----------------";
    texts[kSelectorType] = "SPLIT SCREEN";
    return texts;
  }
  const tagSelectorAssignment& entry = row.entry;
  if (entry.labelId == -1) {
    texts[kSelectorType] = LayoutText(entry.type);
    // Of the layout entries, the call notification alone shows a hot key.
    if (entry.type == kLayoutCallNotification) texts[kHotKey] = HotKeyText(entry.hotkey);
    return texts;
  }
  const bool listenOnly = entry.type == kSelectorListen;
  texts[kName] = labels.GetLabelText(entry.labelId, listenOnly ? kLabelTextListenOnly : 0, true);
  texts[kSelectorType] = TypeText(entry.type);
  // The stored bit disables latching, so the text is inverted; the speaker dim column below works
  // the same way.
  texts[kLatchable] = YesNo(!(entry.flags & kEntryLatchDisable));
  texts[kIfb] = listenOnly ? "-" : YesNo(entry.flags & kEntryIfbDestination);
  texts[kIso] = listenOnly ? "-" : YesNo(entry.flags & kEntryIsoDestination);
  texts[kSpeakerDim] = listenOnly ? "-" : YesNo(!(entry.flags & kEntryNoSpeakerDim));
  texts[kHotKey] = HotKeyText(entry.hotkey);
  // Invisible is tested first and wins if both bits are set.
  texts[kAlwaysOn] = entry.flags & kEntryAlwaysOnInvisible ? "Yes (Invisible)"
                     : entry.flags & kEntryAlwaysOnVisible  ? "Yes (Visible)"
                                                            : "No";
  return texts;
}

void CSelectorRightList::Widen(const Row& row) {
  if (row.marker) return;
  const tagSelectorAssignment& entry = row.entry;
  const auto widen = [this](int column, int width) { m_widths[column] = std::max(m_widths[column], width); };
  if (entry.flags & kEntryLatchDisable) widen(kLatchable, kLatchWidth);
  // The IFB and ISO columns open together, even if the row uses just one of them.
  if (entry.flags & (kEntryIfbDestination | kEntryIsoDestination)) {
    widen(kIfb, kIfbIsoWidth);
    widen(kIso, kIfbIsoWidth);
  }
  if (entry.flags & kEntryNoSpeakerDim) widen(kSpeakerDim, kSpeakerDimWidth);
  // The low byte decides whether a hot key counts as set; upper bits alone do not open the column.
  if (entry.hotkey & 0xFF) widen(kHotKey, kHotKeyWidth);
  if (entry.flags & kAlwaysOnBits) widen(kAlwaysOn, kAlwaysOnWidth);
}

}  // namespace orun
