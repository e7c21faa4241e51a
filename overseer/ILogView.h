#pragma once
// A server log view's window as its logic sees it.
//
// Threads: the user-interface thread only.
#include <string_view>

namespace orun {

class ILogView {
 public:
  virtual ~ILogView() = default;
  // Text of a newer chunk goes at the end, an older one at the top; the
  // window follows the end while its lower half shows, else it keeps its
  // lines and selection in view.
  virtual void AddText(std::string_view text, bool atEnd) = 0;
  virtual void CloseView() = 0;
};

}  // namespace orun
