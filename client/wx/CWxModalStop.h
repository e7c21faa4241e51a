#pragma once
// A stop request (SIGINT, SIGTERM) that reaches a program's running window
// whatever modal dialogs are open above it. GTK ends only the innermost
// loop, so the dialogs are cancelled one at a time, innermost first, each
// once the one above it has returned; then `stop` runs (the window's own
// close). A modal dialog that would open after the request returns Cancel
// at once without showing.
//
// Threads: the user-interface thread only. One per program, made before
// its first window.
#include <functional>
#include <vector>

#include <wx/modalhook.h>

namespace orun {

class CWxModalStop final : private wxModalDialogHook {
 public:
  explicit CWxModalStop(std::function<void()> stop);
  ~CWxModalStop() override;
  CWxModalStop(const CWxModalStop&) = delete;
  CWxModalStop& operator=(const CWxModalStop&) = delete;

  void Request();

 private:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;
  // Cancels the innermost dialog, or stops when none is left.
  void Step();

  std::function<void()> m_stop;
  std::vector<wxDialog*> m_open;  // innermost last
  bool m_requested = false;
  bool m_stopped = false;
};

}  // namespace orun
