#pragma once
// The three timers of a view's request cycle (ask, rest, link), on the
// view's window, which binds their ticks to its logic. Stop them before the
// window goes, so no tick reaches a logic being destroyed.
//
// Threads: the user-interface thread.
#include <wx/timer.h>

namespace orun {

class CWxPollTimers {
 public:
  explicit CWxPollTimers(wxEvtHandler* owner);
  ~CWxPollTimers() { Stop(); }
  CWxPollTimers(const CWxPollTimers&) = delete;
  CWxPollTimers& operator=(const CWxPollTimers&) = delete;

  void Start();
  void Stop();

 private:
  wxTimer m_ask, m_rest, m_link;
};

}  // namespace orun
