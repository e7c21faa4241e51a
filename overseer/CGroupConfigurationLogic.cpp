/*
 * Keeps one list row per group label, read from the store, and remembers the current group by
 * label instead of row index, so sorting never moves the selection to another group. The
 * constructor walks the store once; GroupSaved and DeleteCurrent then patch single rows and the
 * current label. Compare goes by the same column numbers as Columns and Cells, so a change to the
 * column order has to reach all three.
 */
#include "overseer/CGroupConfigurationLogic.h"

#include <cstdio>

#include "client/ClientTexts.h"
#include "common/records/ConfigurationLimits.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleLabelTexts.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun {
namespace {

// Columns 4-7 by trunking kind.
const ConsoleListColumn kRtsColumns[] = {{"Ext Alpha (8U)", 98}, {"Ext Alpha (4)", 98}, {"Restrict", 61}, {"Port", 35}};
const ConsoleListColumn kDelecColumns[] = {{"Ext Name", 98}, {"Ext Name (Short)", 0}, {"Restrict", 0}, {"Idx", 35}};
const ConsoleListColumn kPlainColumns[] = {{"Ext Name (Long)", 0}, {"Ext Name (Short)", 0}, {"Restrict", 0}, {"Idx", 0}};

bool AnyRestriction(const CConsoleStore& store, int label) {
  for (int bit = 0; bit < 4; ++bit) {
    bool on = false;
    // A bit whose lookup fails counts as unrestricted, because its value is tested only after a
    // successful call.
    if (store.GetSelectorAssignmentRestriction(label, bit, on) && on) return true;
  }
  return false;
}

int KindOrder(const CConsoleStore& store, int label) {
  std::uint8_t kind = 0xFF;
  (void)store.GetLabelKind(label, kind);
  return kind;
}

int LatchDisabled(const CConsoleStore& store, int label) {
  bool on = false;
  (void)store.GetLatchDisable(label, on);
  return on ? 1 : 0;
}

}  // namespace

CGroupConfigurationLogic::CGroupConfigurationLogic(CConsoleStore& store, IConsoleDialogSession& session,
                                                   ConsoleListSort& sort)
    : m_store(store), m_session(session), m_sort(sort) {
  for (int kind : {kKindPartyLine, kKindFixedGroup}) {
    // The search starts before the first label and has to start again at -1 for each kind. The
    // call moves label on to the next match, and a negative result ends the loop.
    std::int16_t label = -1;
    while (m_store.GetNextLabel(label, kind, 0) >= 0) m_rows.push_back({label, Cells(label)});
  }
  Sort();
}

std::vector<ConsoleListColumn> CGroupConfigurationLogic::Columns() const {
  std::vector<ConsoleListColumn> columns = {
      {"Group Type", 120}, {"Talk/Listen Name", 98}, {"Description", 195}, {"Latchable", 61}};
  const TrunkingKind trunking = m_session.GetTrunkingKind();
  const ConsoleListColumn* last = trunking == TrunkingKind::Rts     ? kRtsColumns
                                  : trunking == TrunkingKind::Delec ? kDelecColumns
                                                                    : kPlainColumns;
  // Exactly four entries are copied, so each trunking table needs four. With the four fixed
  // columns above they make up the kColumns that ClickHeader checks against.
  columns.insert(columns.end(), last, last + 4);
  return columns;
}

std::vector<std::string> CGroupConfigurationLogic::Cells(int label) const {
  std::int16_t number = -1;
  const bool known = m_store.GetLabelNumber(label, number);
  char numberText[16] = "";
  // Stored numbers count from 0, so 0 is shown as 1. An unknown number leaves the cell empty.
  if (known) std::snprintf(numberText, sizeof numberText, "%d", number + 1);
  return {LabelTypeText(m_store, label),
          TalkListenName(m_store, label),
          m_store.GetDescription(label),
          YesNoText(LatchDisabled(m_store, label) == 0),
          m_store.GetExternalNameLong(label, true),
          m_store.GetExternalNameShort(label, true),
          YesNoText(AnyRestriction(m_store, label)),
          numberText};
}

// Columns 0 and 4 to 7 share the default order, by kind. Equal kinds or latch states fall back to
// the name. In column 3 a latchable group gives 0 and a latch-disabled one 1, so 0 - 1 = -1 puts
// the latchable group first.
int CGroupConfigurationLogic::Compare(int column, int a, int b) const {
  const auto names = [&] { return CompareIgnoringCase(TalkListenName(m_store, a), TalkListenName(m_store, b)); };
  switch (column) {
    case 1: return names();
    case 2: return CompareDescriptions(m_store, a, b);
    case 3: {
      const int order = LatchDisabled(m_store, a) - LatchDisabled(m_store, b);
      return order != 0 ? order : names();
    }
    default: {
      const int order = KindOrder(m_store, a) - KindOrder(m_store, b);
      return order != 0 ? order : names();
    }
  }
}

void CGroupConfigurationLogic::Sort() {
  SortListRows(m_rows, m_sort, [this](const ConsoleListRow& a, const ConsoleListRow& b) {
    return Compare(m_sort.column, a.data, b.data);
  });
}

bool CGroupConfigurationLogic::IsButtonEnabled(int button) const {
  return button == kAdd || (m_current >= 0 && (button != kDelete || m_session.HasFullPrivileges()));
}

void CGroupConfigurationLogic::SelectRow(int row) {
  m_current = row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].data : -1;
}

void CGroupConfigurationLogic::ClickHeader(int column) {
  if (column < 0 || column >= kColumns) return;
  m_sort.Click(column);
  Sort();
}

void CGroupConfigurationLogic::GroupSaved(int label) {
  const int row = FindListRow(m_rows, label);
  if (row >= 0) m_rows[row].cells = Cells(label);
  else m_rows.push_back({label, Cells(label)});
  // Set as a label, so it stays right whatever row the sort below gives the group.
  m_current = label;
  Sort();
}

void CGroupConfigurationLogic::DeleteCurrent(
    const std::function<bool(std::string_view text, std::string_view caption)>& confirm) {
  const int row = CurrentRow();
  if (row < 0 || !confirm(kGroupDeleteText, std::string(kProductShortName) + " Group Configuration Delete")) return;
  const int label = m_current;
  (void)m_store.DeleteLabel(label);
  (void)m_session.Send(MessageId::ADMIN_LABEL_INFO_DELETE, static_cast<std::uint16_t>(label), nullptr, 0);
  m_rows.erase(m_rows.begin() + row);
  // With five rows, deleting row 1 makes the former row 2 current; deleting row 4, the last,
  // leaves no group current.
  m_current = row < static_cast<int>(m_rows.size()) ? m_rows[row].data : -1;
}

}  // namespace orun
