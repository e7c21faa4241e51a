#pragma once
// The remote label list dialog without its toolkit: every label of another
// system (category or system index not 0) in the store's order, with its
// system's name, the columns by trunking kind ("Latchable" hidden until a
// listed label has latch disabled), the sort (kept for the console's run)
// and the current label. The window shows Rows() and Columns() after every
// call and opens the edit dialog itself.
//
// Threads: the user-interface thread only.
#include <string>
#include <vector>

#include "overseer/ConsoleListModel.h"

namespace orun {

class CConsoleStore;
class IConsoleDialogSession;

class CRemoteConfigurationLogic {
 public:
  static constexpr int kEdit = 1051;

  // sort: the list's sort, which outlives the dialog (the console's run).
  CRemoteConfigurationLogic(const CConsoleStore& store, IConsoleDialogSession& session, ConsoleListSort& sort);

  // Columns 6-9 only with trunking.
  std::vector<ConsoleListColumn> Columns() const;
  const std::vector<ConsoleListRow>& Rows() const { return m_rows; }
  int CurrentRow() const { return FindListRow(m_rows, m_current); }
  int CurrentLabel() const { return m_current; }
  bool IsEditEnabled() const { return m_current >= 0; }

  void SelectRow(int row);
  void ClearCurrent() { m_current = -1; }
  void ClickHeader(int column);
  // After the edit dialog's OK: the row is refreshed and the list sorted again.
  void LabelSaved(int label);

  std::vector<std::string> Cells(int label) const;
  int Compare(int column, int a, int b) const;

 private:
  void Sort();
  int ColumnCount() const;

  const CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  ConsoleListSort& m_sort;
  std::vector<ConsoleListRow> m_rows;
  int m_current = -1;
  bool m_anyLatchDisabled = false;
};

}  // namespace orun
