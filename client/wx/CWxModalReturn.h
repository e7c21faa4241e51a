#pragma once
// Gives the window a modal dialog was opened from back its focus once the
// dialog has closed, and draws it anew. Some window managers (xfwm4) give
// the focus to no window then, or to the dialog's parent or the main window
// when the dialog stood over another window: the window left under the
// dialog stays drawn in the toolkit's unfocused look (every button seeming
// disabled) until clicked.
//
// Threads: the user-interface thread only. One per program, made before
// its first window, alive until the last is gone.
#include <wx/modalhook.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <utility>
#include <vector>

namespace orun {

class CWxModalReturn final : private wxModalDialogHook {
 public:
  CWxModalReturn();
  ~CWxModalReturn() override;
  CWxModalReturn(const CWxModalReturn&) = delete;
  CWxModalReturn& operator=(const CWxModalReturn&) = delete;

 private:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

  // Each open modal dialog and the window it was opened from, innermost last.
  std::vector<std::pair<wxDialog*, wxWeakRef<wxTopLevelWindow>>> m_openers;
};

}  // namespace orun
