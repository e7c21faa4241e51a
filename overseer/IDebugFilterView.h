#pragma once
// The debug filter window as its logic sees it.
//
// Threads: the user-interface thread only.
#include <string_view>
#include <vector>

#include "overseer/DebugFilterWords.h"

namespace orun {

class IDebugFilterView {
 public:
  virtual ~IDebugFilterView() = default;
  virtual void ShowRows(const std::vector<DebugFilterRow>& rows) = 0;
  // -1: no row selected.
  virtual void SelectRow(int row) = 0;
  virtual void EnableButton(int id, bool enabled) = 0;
  // The modal edit window on these fields; true (fields changed) on OK.
  virtual bool EditWord(DebugFilterFields& fields) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
  virtual void ShowMessage(std::string_view text) = 0;
  virtual void EndDialog(bool ok) = 0;
};

}  // namespace orun
