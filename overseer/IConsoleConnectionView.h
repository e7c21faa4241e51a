#pragma once
// The console's connection settings window ("Overseer Configuration") as
// its logic sees it.
//
// Threads: the user-interface thread only.
#include <string>
#include <string_view>
#include <vector>

namespace orun {

class IConsoleConnectionView {
 public:
  virtual ~IConsoleConnectionView() = default;
  // The computer's addresses with the one selected; or none (the list disabled).
  virtual void SetLocalAddresses(const std::vector<std::string>& addresses, int selected) = 0;
  virtual void DisableLocalAddresses() = 0;
  virtual void SetServerFields(std::string_view address, std::string_view port, bool enabled) = 0;
  virtual void SetDomainCheck(bool checked) = 0;
  virtual void ShowError(std::string_view text, std::string_view caption) = 0;
  virtual void ShowWarning(std::string_view text, std::string_view caption) = 0;
  // After a refused port: the port's field has the focus, its text selected.
  virtual void FocusPort() = 0;
};

}  // namespace orun
