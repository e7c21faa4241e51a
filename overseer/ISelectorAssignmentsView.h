#pragma once
// What the selector assignments logic asks of its window (the thin wx
// window is the real one; tests record the calls). Rows are addressed by
// position; the window reports the user's clicks to the logic and never
// decides anything itself.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/CSelectorLeftList.h"
#include "overseer/CSelectorRightList.h"

namespace orun {

class ISelectorAssignmentsView {
 public:
  virtual ~ISelectorAssignmentsView() = default;
  virtual void SetClientText(std::string_view text) = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  virtual void ShowControl(int id, bool shown) = 0;

  // The left list: all rows anew (cells, data, widths), in the list's order.
  virtual void ShowLeftRows(const CSelectorLeftList& list) = 0;
  // The current row `from` loses its selection; `to` becomes selected and current.
  virtual void MoveLeftSelection(int from, int to) = 0;

  virtual void SetRightWidths(const CSelectorRightList& list) = 0;
  virtual void InsertRightRow(int position, const CSelectorRightList::Texts& texts) = 0;
  virtual void UpdateRightRow(int position, const CSelectorRightList::Texts& texts) = 0;
  virtual void DeleteRightRow(int position) = 0;
  virtual void DeleteAllRightRows() = 0;
  // Only `position` selected and current; -1 selects none.
  virtual void SelectRightRow(int position) = 0;

  // The header controls.
  virtual void SetPerRowText(std::string_view text) = 0;
  virtual std::string PerRowText() = 0;
  virtual void SetLatchDisableCheck(bool checked) = 0;
  virtual bool LatchDisableCheck() = 0;
  virtual void SetActivationChoices(const std::vector<std::string>& items, int selection) = 0;
  virtual int ActivationSelection() = 0;

  // Runs the hot key dialog modally on `hotkey`; false for Cancel.
  virtual bool RunHotKeyDialog(std::uint16_t& hotkey) = 0;
  virtual void ShowMessage(std::string_view text) = 0;
  // After a refused count: the count's field has the focus, its text selected.
  virtual void FocusPerRow() = 0;
  virtual void EndDialog(bool ok) = 0;
};

}  // namespace orun
