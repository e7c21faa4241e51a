#pragma once
// Resolves the server's name on a worker thread so the dialog stays alive
// while a name server is slow: the answer comes back on the user-interface
// thread, or a failure when the bound passes first. A lookup the system
// cannot cancel finishes on its own thread and is then ignored.
//
// Threads: Start, the answer and the destructor on the user-interface thread.
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>

namespace orun {

class CWxNameResolution final : private wxTimer {
 public:
  static constexpr int kBoundMs = 4000;

  CWxNameResolution() = default;
  // Nothing pending runs any more.
  ~CWxNameResolution() override;
  CWxNameResolution(const CWxNameResolution&) = delete;
  CWxNameResolution& operator=(const CWxNameResolution&) = delete;

  // done(resolved) runs once; a new Start drops the previous request.
  void Start(const std::string& name, std::function<void(bool resolved)> done, int boundMs = kBoundMs);

 private:
  struct Request {
    std::function<void(bool)> done;
  };
  static void Finish(const std::shared_ptr<Request>& request, bool resolved);
  void Notify() override;

  std::shared_ptr<Request> m_request;
};

}  // namespace orun
