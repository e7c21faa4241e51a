#pragma once
// The group list dialog without its toolkit: party lines then fixed groups,
// the columns by trunking kind, the sort (kept for the console's run), the
// current group and the buttons that need one, and the deletion of a group.
// The window shows Rows() and Columns() after every call and opens the edit
// and membership dialogs itself.
//
// Threads: the user-interface thread only.
#include <functional>
#include <string_view>
#include <vector>

#include "overseer/ConsoleListModel.h"

namespace orun {

class CConsoleStore;
class IConsoleDialogSession;

inline constexpr const char* kGroupDeleteText = "WARNING: Are you sure you wish to delete this group?";

class CGroupConfigurationLogic {
 public:
  // Buttons.
  static constexpr int kAdd = 1041, kEdit = 1051, kDelete = 1042, kMembership = 1049;
  static constexpr int kColumns = 8;

  // sort: the list's sort, which outlives the dialog (the console's run).
  CGroupConfigurationLogic(CConsoleStore& store, IConsoleDialogSession& session, ConsoleListSort& sort);

  std::vector<ConsoleListColumn> Columns() const;
  const std::vector<ConsoleListRow>& Rows() const { return m_rows; }
  // The current group's row, or -1.
  int CurrentRow() const { return FindListRow(m_rows, m_current); }
  int CurrentLabel() const { return m_current; }
  // Edit, Delete and Group Membership work only while a group is current.
  // Crossbar deletes labels for a console of the master's privileges only.
  bool IsButtonEnabled(int button) const;

  // One click on a row makes its group current; any other change clears it.
  void SelectRow(int row);
  void ClearCurrent() { m_current = -1; }
  void ClickHeader(int column);
  // After the edit dialog's OK: a new group's row is appended and becomes
  // current, an edited one is refreshed; the list is sorted again.
  void GroupSaved(int label);
  // After the question: the group is deleted from the store and the server
  // told (6014); the row now at its position becomes current.
  void DeleteCurrent(const std::function<bool(std::string_view text, std::string_view caption)>& confirm);

  // The cells of a label's row; the fallback texts for an unknown label.
  std::vector<std::string> Cells(int label) const;
  // Negative, 0 or positive for two labels by column (see the window's sort).
  int Compare(int column, int a, int b) const;

 private:
  void Sort();

  CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  ConsoleListSort& m_sort;
  std::vector<ConsoleListRow> m_rows;
  int m_current = -1;
};

}  // namespace orun
