#pragma once
// The panel refresh: builds every selector key of the range a window shows
// from the client's selector assignments (and registers their hot keys),
// lays the keys out and refreshes the function keys. The main window calls
// it at start-up, on 33002 and on 33006's follow-up. Until the selector
// road is built it does nothing.
//
// Threads: the user-interface thread only.

namespace orun {

class IPanelRefresh {
 public:
  virtual ~IPanelRefresh() = default;
  virtual void RefreshPanel() {}
  // The function keys the client options enable (13-20), after layout changes.
  virtual void RefreshFunctionKeys() {}
};

}  // namespace orun
