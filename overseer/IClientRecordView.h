#pragma once
// A per-client record dialog as its logic sees it: controls by id. A value
// is a check box's state (0 or 1), a list's or combo's selected index (-1
// for none) or a slider's position; a text is an edit's or a combo's text.
//
// Threads: the user-interface thread only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orun {

inline constexpr const char* kOverseerMessageTitle = "Orun Overseer";

class IClientRecordView {
 public:
  virtual ~IClientRecordView() = default;
  virtual void SetText(int id, std::string_view text) = 0;
  virtual std::string GetText(int id) const = 0;
  virtual void SetValue(int id, int value) = 0;
  virtual int GetValue(int id) const = 0;
  // A list's or combo's entries, none selected (a combo's text emptied).
  virtual void SetItems(int id, const std::vector<std::string>& items) = 0;
  // A slider's positions 0..maximum.
  virtual void SetRange(int id, int maximum) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual void Show(int id, bool shown) = 0;
  // A message titled kOverseerMessageTitle with the error icon.
  virtual void ShowError(std::string_view text) = 0;
  // After a refused field: it has the focus, its text selected.
  virtual void FocusControl(int id) = 0;
  // The system's file-open dialog for "Sound Files (*.WAV)": the full path, nothing when cancelled.
  virtual std::optional<std::string> PickSoundFile() = 0;
  // true: OK, false: Cancel.
  virtual void EndDialog(bool ok) = 0;
};

}  // namespace orun
