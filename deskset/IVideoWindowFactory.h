#pragma once
// Opens the windows video sources play in.
//
// Threads: the user-interface thread only.
#include <functional>
#include <memory>

#include "deskset/IVideoWindow.h"

namespace orun {

class IVideoWindowFactory {
 public:
  virtual ~IVideoWindowFactory() = default;
  // A shown window for the source with client index sourceClient; closed
  // runs when the operator closes it (the owner then destroys the object).
  // nullptr when no window can be made.
  virtual std::unique_ptr<IVideoWindow> CreateVideoWindow(int sourceClient, std::function<void()> closed) = 0;
};

}  // namespace orun
