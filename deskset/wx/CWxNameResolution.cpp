/*
 * Looks a host name up on a detached worker and reports the outcome on the user-interface thread.
 * The answer and the timeout both go through Finish, and whichever comes first takes the callback,
 * so the later one has nothing to run.
 */
#include "deskset/wx/CWxNameResolution.h"

#include <wx/app.h>

#include <thread>

#include "common/net/HostName.h"

namespace orun {

CWxNameResolution::~CWxNameResolution() {
  Stop();
  if (m_request) m_request->done = nullptr;
}

void CWxNameResolution::Start(const std::string& name, std::function<void(bool)> done, int boundMs) {
  if (m_request) m_request->done = nullptr;
  m_request = std::make_shared<Request>(Request{std::move(done)});
  std::weak_ptr<Request> waiting = m_request;
  // Detached: getaddrinfo cannot be interrupted; its answer only counts
  // while the request is still the one waiting.
  std::thread([name, waiting]() mutable {
    std::string address;
    const bool resolved = ResolveHostName(name, &address) == 0;
    if (wxTheApp) {
      wxTheApp->CallAfter([waiting = std::move(waiting), resolved] {
        if (std::shared_ptr<Request> request = waiting.lock()) Finish(request, resolved);
      });
    }
  }).detach();
  wxTimer::StartOnce(boundMs);
}

void CWxNameResolution::Finish(const std::shared_ptr<Request>& request, bool resolved) {
  // Taken out before the call, so done may itself call Start, which replaces m_request, without
  // touching the new request.
  std::function<void(bool)> done = std::move(request->done);
  request->done = nullptr;
  if (done) done(resolved);
}

void CWxNameResolution::Notify() {
  if (m_request) Finish(m_request, false);
}

}  // namespace orun
