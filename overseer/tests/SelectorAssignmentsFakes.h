/*
 * Stands in for the real window so a test can drive the dialog logic and then read the outcome
 * from plain fields. Calls that change the window overwrite or edit the matching field, and calls
 * that ask for input return what the test put there beforehand. The right rows are kept as a live
 * vector edited by position, so they end up as the user would see them.
 */
#pragma once
// The selector assignments window as its logic sees it, recorded: rows,
// selections, enabled controls and header values, with answers the test sets.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/ISelectorAssignmentsView.h"

namespace orun::test {

struct CFakeSelectorView final : ISelectorAssignmentsView {
  void SetClientText(std::string_view text) override { clientText = text; }
  void EnableControl(int id, bool on) override { enabled[id] = on; }
  void ShowControl(int id, bool on) override { shown[id] = on; }
  void ShowLeftRows(const CSelectorLeftList& list) override {
    left.clear();
    for (int i = 0; i < list.Count(); ++i) left.push_back(list.At(i).labelId);
  }
  // Drops every copy of the old label and appends the new one, so leftSelected is in order of
  // selection, not of rows. An old label that is not selected removes nothing, and the new one is
  // added all the same.
  void MoveLeftSelection(int from, int to) override {
    leftSelected.erase(std::remove(leftSelected.begin(), leftSelected.end(), from), leftSelected.end());
    leftSelected.push_back(to);
  }
  void SetRightWidths(const CSelectorRightList& list) override {
    for (int c = 0; c < CSelectorRightList::kColumns; ++c) widths[c] = list.Width(c);
  }
  // A position equal to the row count appends; anything beyond it, or negative, is out of range
  // for the vector.
  void InsertRightRow(int position, const CSelectorRightList::Texts& texts) override {
    right.insert(right.begin() + position, texts);
  }
  // Unlike the insert and delete calls, this one throws through at() when the row does not exist.
  void UpdateRightRow(int position, const CSelectorRightList::Texts& texts) override { right.at(position) = texts; }
  void DeleteRightRow(int position) override { right.erase(right.begin() + position); }
  void DeleteAllRightRows() override { right.clear(); }
  void SelectRightRow(int position) override { rightSelected = position; }
  void SetPerRowText(std::string_view text) override { perRow = text; }
  std::string PerRowText() override { return perRow; }
  void SetLatchDisableCheck(bool checked) override { latchCheck = checked; }
  bool LatchDisableCheck() override { return latchCheck; }
  void SetActivationChoices(const std::vector<std::string>& items, int selection) override {
    activationItems = items;
    activation = selection;
  }
  int ActivationSelection() override { return activation; }
  // Records the key the dialog was opened with before answering, so a test can check it after a
  // Cancel too. On Cancel the caller's value stays untouched.
  bool RunHotKeyDialog(std::uint16_t& hotkey) override {
    hotKeyOpenedWith = hotkey;
    if (hotKeyAnswer < 0) return false;
    hotkey = static_cast<std::uint16_t>(hotKeyAnswer);
    return true;
  }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void FocusPerRow() override { ++perRowFocused; }
  void EndDialog(bool ok) override { ended = ok ? 1 : 0; }

  // The names (column 0) and types (column 1) of the right rows, "name:type" each.
  std::vector<std::string> RightNames() const {
    std::vector<std::string> names;
    for (const auto& row : right) names.push_back(row[0] + ":" + row[1]);
    return names;
  }
  // A control that was never enabled or disabled counts as disabled here, so false does not prove
  // that the logic switched it off.
  bool Enabled(int id) const {
    auto it = enabled.find(id);
    return it != enabled.end() && it->second;
  }

  std::string clientText;
  std::map<int, bool> enabled, shown;
  std::vector<int> left, leftSelected;
  std::vector<CSelectorRightList::Texts> right;
  int rightSelected = -1;
  int widths[CSelectorRightList::kColumns] = {};
  std::string perRow;
  bool latchCheck = false;
  std::vector<std::string> activationItems;
  int activation = -1;
  int hotKeyAnswer = -1;  // -1: Cancel
  int hotKeyOpenedWith = -1;
  std::vector<std::string> messages;
  int perRowFocused = 0;
  // Stays -1 while the dialog is open, then 1 for OK and 0 for Cancel.
  int ended = -1;
};

}  // namespace orun::test
