#pragma once
// The client edit dialog as its logic sees it: controls by id, drop-down
// lists by the index of their entry (the logic keeps each entry's code),
// messages and the end of the dialog.
//
// Threads: the user-interface thread only.
#include <string>
#include <string_view>
#include <vector>

namespace orun {

enum class EditMessageIcon { Error, Warning };

class IClientConfigurationEditView {
 public:
  virtual ~IClientConfigurationEditView() = default;
  virtual void SetLabel(int id, std::string_view text) = 0;
  virtual void ShowControl(int id, bool shown) = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  virtual void SetLimit(int id, int characters) = 0;
  virtual void SetText(int id, std::string_view text) = 0;
  virtual std::string GetText(int id) const = 0;
  virtual void SetCheck(int id, bool on) = 0;
  virtual bool IsChecked(int id) const = 0;
  virtual void SetChoices(int id, const std::vector<std::string>& texts) = 0;
  virtual void SelectChoice(int id, int index) = 0;  // -1: none
  virtual int SelectedChoice(int id) const = 0;       // -1: none
  virtual void ShowMessage(std::string_view text, std::string_view title, EditMessageIcon icon) = 0;
  virtual void FocusControl(int id) = 0;
  virtual void EndDialog(bool ok) = 0;
};

}  // namespace orun
