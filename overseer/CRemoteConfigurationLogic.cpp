/*
 * Builds the rows once in the constructor from the store, sorts them, and afterwards changes them
 * only through header clicks and LabelSaved. Columns, Cells and Compare share one column
 * numbering, so a column added or moved in one must follow in the other two. Each row keeps its
 * label id, and the current entry is held as a label rather than a row, so it survives a new sort.
 */
#include "overseer/CRemoteConfigurationLogic.h"

#include <string>

#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleLabelTexts.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {
namespace {

constexpr int kLatchableWidth = 61;

LabelIdentity Identity(const CConsoleStore& store, int label) {
  LabelIdentity identity;
  (void)store.GetLabelIdentity(label, identity);
  return identity;
}

std::string SystemName(const CConsoleStore& store, int label) {
  const LabelIdentity identity = Identity(store, label);
  return store.GetSystemName(identity.category, identity.systemIndex);
}

bool LatchDisabled(const CConsoleStore& store, int label) {
  bool on = false;
  return store.GetLatchDisable(label, on) && on;
}

// True when one or more of bits 0 to 3 is set; a bit the store cannot give counts as clear.
bool AnyRestriction(const CConsoleStore& store, int label) {
  for (int bit = 0; bit < 4; ++bit) {
    bool on = false;
    if (store.GetSelectorAssignmentRestriction(label, bit, on) && on) return true;
  }
  return false;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

CRemoteConfigurationLogic::CRemoteConfigurationLogic(const CConsoleStore& store, IConsoleDialogSession& session,
                                                     ConsoleListSort& sort)
    : m_store(store), m_session(session), m_sort(sort) {
  // Starting from -1 and handing the same variable back walks the store; GetNextLabel moves it on
  // to the next label.
  std::int16_t label = -1;
  while (m_store.GetNextLabel(label) >= 0) {
    const LabelIdentity identity = Identity(m_store, label);
    if (identity.category == 0 && identity.systemIndex == 0) continue;
    m_anyLatchDisabled = m_anyLatchDisabled || LatchDisabled(m_store, label);
    m_rows.push_back({label, Cells(label)});
  }
  // The sort outlives the dialog, so it may name a column this trunking kind lacks: column 9 with
  // only 6 columns falls back to the default sort.
  if (m_sort.column >= ColumnCount()) m_sort = {};
  Sort();
}

int CRemoteConfigurationLogic::ColumnCount() const {
  return m_session.GetTrunkingKind() == TrunkingKind::None ? 6 : 10;
}

std::vector<ConsoleListColumn> CRemoteConfigurationLogic::Columns() const {
  // Width 0 hides a column but keeps its place, so the numbers of the later ones stay the same.
  std::vector<ConsoleListColumn> columns = {{"System Name", 85},      {"#", 35},           {"Label Type", 145},
                                            {"Talk/Listen Name", 98}, {"Description", 195},
                                            {"Latchable", m_anyLatchDisabled ? kLatchableWidth : 0}};
  switch (m_session.GetTrunkingKind()) {
    case TrunkingKind::Rts:
      columns.insert(columns.end(), {{"Ext Alpha (8U)", 98}, {"Ext Alpha (4)", 98}, {"Restrict", 61}, {"Port", 35}});
      break;
    case TrunkingKind::Delec:
      columns.insert(columns.end(), {{"Ext Name", 98}, {"Ext Name (Short)", 0}, {"Restrict", 0}, {"Idx", 35}});
      break;
    case TrunkingKind::None: break;
  }
  return columns;
}

std::vector<std::string> CRemoteConfigurationLogic::Cells(int label) const {
  const LabelIdentity identity = Identity(m_store, label);
  std::vector<std::string> cells = {SystemName(m_store, label),
                                    std::to_string(identity.systemIndex + 1),
                                    LabelTypeText(m_store, label),
                                    TalkListenName(m_store, label),
                                    m_store.GetDescription(label),
                                    YesNoText(!LatchDisabled(m_store, label))};
  if (ColumnCount() > 6) {
    cells.insert(cells.end(), {m_store.GetExternalNameLong(label, true), m_store.GetExternalNameShort(label, true),
                               YesNoText(AnyRestriction(m_store, label)), std::to_string(identity.number + 1)});
  }
  return cells;
}

int CRemoteConfigurationLogic::Compare(int column, int a, int b) const {
  const LabelIdentity x = Identity(m_store, a);
  const LabelIdentity y = Identity(m_store, b);
  const auto names = [&] { return CompareIgnoringCase(TalkListenName(m_store, a), TalkListenName(m_store, b)); };
  // Kind decides first, then client type, then the talk/listen name, so labels of one type come
  // out in name order.
  const auto types = [&] {
    int order = Sign(x.kind - y.kind);
    if (order == 0) order = Sign(x.clientType - y.clientType);
    return order != 0 ? order : names();
  };
  int order = 0;
  switch (column) {
    case 1: order = Sign(x.systemIndex - y.systemIndex); return order != 0 ? order : types();
    case 2: return types();
    case 3: return names();
    case 4: return CompareDescriptions(m_store, a, b);
    // A disabled latch counts 1 and an enabled one 0, so latchable labels compare lower.
    case 5: order = int(LatchDisabled(m_store, a)) - int(LatchDisabled(m_store, b)); return order != 0 ? order : names();
    case 9: order = Sign(x.number - y.number); return order != 0 ? order : names();
    // Column 0 lands here, and so do 6 to 8, which have no case of their own.
    default:
      order = CompareIgnoringCase(SystemName(m_store, a), SystemName(m_store, b));
      return order != 0 ? order : types();
  }
}

void CRemoteConfigurationLogic::Sort() {
  SortListRows(m_rows, m_sort, [this](const ConsoleListRow& a, const ConsoleListRow& b) {
    return Compare(m_sort.column, a.data, b.data);
  });
}

void CRemoteConfigurationLogic::SelectRow(int row) {
  // A row out of range clears the current label, which turns editing off.
  m_current = row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].data : -1;
}

void CRemoteConfigurationLogic::ClickHeader(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  m_sort.Click(column);
  Sort();
}

void CRemoteConfigurationLogic::LabelSaved(int label) {
  const int row = FindListRow(m_rows, label);
  if (row < 0) return;
  m_rows[row].cells = Cells(label);
  // This only turns the flag on, so the Latchable column stays shown even if the last such label
  // is made latchable again.
  m_anyLatchDisabled = m_anyLatchDisabled || LatchDisabled(m_store, label);
  Sort();
}

}  // namespace orun
