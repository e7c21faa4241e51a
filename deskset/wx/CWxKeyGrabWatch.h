#pragma once
// Lets the toolkit's event loop watch the hot-key connection: when its
// descriptor is readable the grabber dispatches what arrived (the loop runs
// on the user-interface thread, so the hook posts from there).
//
// Threads: the user-interface thread only.
#include <wx/evtloopsrc.h>

#include "platform/keygrab/CX11KeyGrabber.h"

namespace orun {

class CWxKeyGrabWatch final : public wxEventLoopSourceHandler {
 public:
  // Watches the grabber's descriptor when it has one.
  explicit CWxKeyGrabWatch(CX11KeyGrabber& grabber);
  ~CWxKeyGrabWatch() override;
  CWxKeyGrabWatch(const CWxKeyGrabWatch&) = delete;
  CWxKeyGrabWatch& operator=(const CWxKeyGrabWatch&) = delete;

  bool IsWatching() const { return m_source != nullptr; }

  void OnReadWaiting() override { m_grabber.Dispatch(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  CX11KeyGrabber& m_grabber;
  wxEventLoopSource* m_source = nullptr;
};

}  // namespace orun
