/*
 * Builds the rows of labels that can be offered to one client and keeps them sorted. Fill walks
 * the store's labels, drops the barred ones, turns the rest into rows with display cells and
 * lower-case sort keys, and ends in Sort; SortBy changes the column or direction and runs the same
 * Sort. Sorting rearranges m_order, a list of indexes, so shown positions change while m_rows
 * stays put. The direction is one value shared by all lists in the process, whereas the sort
 * column belongs to the single list.
 */
#include "overseer/CSelectorLeftList.h"

#include <algorithm>
#include <cctype>

#include "client/LabelTypeNames.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/LabelRecord.h"
#include "overseer/CConsoleStore.h"

namespace orun {
namespace {

constexpr const char* kHeaders[CSelectorLeftList::kColumns] = {"System Name",      "",
                                                                "Talk/Listen Name", "Listen Only Name",
                                                                "Description",      "Type"};
// Both columns start at width 0, so they stay hidden until Fill meets a row that needs them.
constexpr int kWideSystemName = 85;
constexpr int kWideListenName = 98;

// Process-wide, as the list's owner dialog keeps it between openings.
int g_direction = 1;

std::string Fold(const std::string& text) {
  std::string folded(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Local clients sort by kind of client first.
int ClientGroup(int type) {
  // Each range collapses to its first number, so types 12 and 45 tie and are then ordered by name,
  // while 60 follows both. Types outside the ranges give 0 and come first.
  if (type >= 10 && type <= 49) return 10;
  if (type >= 50 && type <= 99) return 50;
  if (type >= 100 && type <= 149) return 100;
  return type == 150 ? 150 : 0;
}

// Reduces a difference to -1, 0 or 1, so that Sort can multiply it by the direction.
int Sign(int value) { return (value > 0) - (value < 0); }

int CompareText(const CSelectorLeftList::Row& a, const CSelectorLeftList::Row& b, int column) {
  return Sign(a.folded[column].compare(b.folded[column]));
}

int Compare(const CSelectorLeftList::Row& a, const CSelectorLeftList::Row& b, int column) {
  using L = CSelectorLeftList;
  switch (column) {
    case L::kSystemName: {
      const int result = CompareText(a, b, L::kSystemName);
      return result != 0 ? result : CompareText(a, b, L::kName);
    }
    case L::kTypeShort:
      // Two local clients compare by group and then name. As soon as one of the pair is something
      // else, the full type order decides.
      if (a.localClient && b.localClient) {
        const int result = Sign(ClientGroup(a.clientType) - ClientGroup(b.clientType));
        return result != 0 ? result : CompareText(a, b, L::kName);
      }
      return Compare(a, b, L::kType);
    // This column orders by label id, not by the text in its cells.
    case L::kListenName: return Sign(a.labelId - b.labelId);
    case L::kType: {
      // The keys run from coarse to fine, each one consulted when those before it tie; the name
      // comes last.
      int result = Sign(a.category - b.category);
      if (result == 0) result = CompareText(a, b, L::kSystemName);
      if (result == 0) result = Sign(a.kind - b.kind);
      if (result == 0) result = Sign(a.clientType - b.clientType);
      return result != 0 ? result : CompareText(a, b, L::kName);
    }
    default: return CompareText(a, b, column);
  }
}

}  // namespace

const char* CSelectorLeftList::Header(int column) { return kHeaders[column]; }
bool CSelectorLeftList::SelfAssignmentAllowed(const CConsoleStore& store, std::int16_t clientLabel) {
  // Stays -1 unless the store supplies a template, so the ignored return value loses nothing: the
  // test below reads the id itself.
  std::int16_t templateId = -1;
  (void)store.GetSelectorAssignmentsTemplate(clientLabel, templateId);
  return (store.SystemOptions().flags & kAllowAssignmentOfSelectorForSelf) != 0 || templateId != -1;
}

void CSelectorLeftList::ResetSortDirection() { g_direction = 1; }
int CSelectorLeftList::SortDirection() { return g_direction; }

void CSelectorLeftList::Fill(const CConsoleStore& store, std::int16_t clientLabel, bool selfAllowed) {
  m_rows.clear();
  m_order.clear();
  std::int16_t id = -1;
  // The loop relies on GetNextLabel moving id forward, starting from -1; that is why the skips
  // below can simply continue.
  while (store.GetNextLabel(id) != -1) {
    const tagLabelInfo* record = store.GetLabelRecord(id);
    if (record == nullptr) continue;
    if (id == clientLabel && !selfAllowed) continue;
    if (record->selectorAssignmentRestriction & kNoLocalAssignmentByAdministrator) continue;
    const bool local = store.IsLocalLabel(id);
    const bool localClient = local && record->labelCategory == kKindClient;
    if (localClient && IsRtsTrunkType(record->labelType)) continue;

    Row row;
    row.labelId = id;
    // Going through uint16_t keeps a negative id from spreading its sign into the upper half. Id 5
    // gives 0x00030005.
    row.data = static_cast<std::uint16_t>(id) | kSplitCapable << 16;
    row.category = record->systemType;
    row.kind = record->labelCategory;
    row.clientType = record->labelType;
    row.localClient = localClient;
    row.cells[kSystemName] = store.GetSystemName(record->systemType, record->systemIndex);
    row.cells[kName] = store.GetLabelText(id, 0, false);
    row.cells[kDescription] = store.GetDescription(id);
    const std::string typeName = GetLabelTypeName(record->systemType, record->labelCategory, record->labelType, false);
    if (localClient) {
      const std::size_t colon = typeName.find(':');
      row.cells[kTypeShort] = typeName.substr(0, colon);
      // Skips the colon and the character after it: "AB: Cd" splits into "AB" and "Cd". The min
      // keeps the start within the string when the colon is last, since substr throws beyond the
      // end.
      row.cells[kType] = colon == std::string::npos ? std::string() : typeName.substr(std::min(colon + 2, typeName.size()));
      row.cells[kListenName] = store.GetLabelText(id, kLabelTextListenOnly, false);
    } else {
      if (local && record->labelCategory == kKindPartyLine) row.cells[kTypeShort] = "PL";
      if (local && record->labelCategory == kKindFixedGroup) row.cells[kTypeShort] = "FG";
      row.cells[kType] = typeName;
    }
    // Widths only grow, so a second Fill without such rows leaves the column as wide as before.
    if (!local) m_widths[kSystemName] = std::max(m_widths[kSystemName], kWideSystemName);
    if (!row.cells[kListenName].empty()) m_widths[kListenName] = std::max(m_widths[kListenName], kWideListenName);
    for (int c = 0; c < kColumns; ++c) row.folded[c] = Fold(row.cells[c]);
    m_rows.push_back(std::move(row));
  }
  m_order.resize(m_rows.size());
  // Starts from fill order, which is therefore the order of rows that tie in the first sort.
  for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<int>(i);
  Sort();
}

void CSelectorLeftList::SortBy(int column) {
  if (column < 0 || column >= kColumns) return;
  // Must run before m_sortColumn is overwritten, as it compares the click with the previous
  // column. From column 1 at +1, a click on 1 gives -1 and a click on 2 then gives +1 again.
  g_direction = column == m_sortColumn ? -g_direction : 1;
  m_sortColumn = column;
  Sort();
}

void CSelectorLeftList::Sort() {
  const int column = m_sortColumn, direction = g_direction;
  // Sorts the order already shown, so rows that tie on the new column keep their earlier sequence,
  // in either direction.
  std::stable_sort(m_order.begin(), m_order.end(), [this, column, direction](int a, int b) {
    return Compare(m_rows[a], m_rows[b], column) * direction < 0;
  });
}

// A linear search returning a shown position, which holds only until the next Fill or SortBy; look
// the label up again after those.
int CSelectorLeftList::RowOf(std::int16_t labelId) const {
  for (int i = 0; i < Count(); ++i)
    if (At(i).labelId == labelId) return i;
  return -1;
}

}  // namespace orun
