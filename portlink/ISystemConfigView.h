#pragma once
// Portlink's network settings window as its logic sees it.
//
// Threads: the user-interface thread only.
#include <string>
#include <string_view>
#include <vector>

namespace orun {

class ISystemConfigView {
 public:
  virtual ~ISystemConfigView() = default;
  // The computer's addresses with the one selected; without any the list is disabled.
  virtual void SetLocalAddresses(const std::vector<std::string>& addresses, int selected) = 0;
  virtual void SetServerFields(std::string_view address, std::string_view port) = 0;
  virtual void ShowWarning(std::string_view text, std::string_view title) = 0;
  // After a refused port: the port's field has the focus, its text selected.
  virtual void FocusPort() = 0;
};

}  // namespace orun
