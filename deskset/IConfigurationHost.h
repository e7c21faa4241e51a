#pragma once
// What the configuration dialog's logic needs from its window: warnings,
// and a check of the server's name that never freezes the dialog.
//
// Threads: the user-interface thread; done runs on it too.
#include <functional>
#include <string>

namespace orun {

class IConfigurationHost {
 public:
  virtual ~IConfigurationHost() = default;
  // A modal warning with an OK button; once it is closed, the control
  // controlId (0: none), the one it is about, has the focus and its text
  // selected, so what the user types next replaces what was refused.
  virtual void ShowWarning(const std::string& text, const std::string& caption, int controlId) = 0;
  // Resolves name away from this thread; done(resolved) runs later, once,
  // within a few seconds (a name server that does not answer counts as a
  // failure). Nothing runs once the window has gone.
  virtual void ResolveServerName(const std::string& name, std::function<void(bool resolved)> done) = 0;
};

}  // namespace orun
