#include "deskset/wx/CWxKeyGrabWatch.h"

#include <wx/evtloop.h>

namespace orun {

CWxKeyGrabWatch::CWxKeyGrabWatch(CX11KeyGrabber& grabber) : m_grabber(grabber) {
  if (grabber.Fd() < 0) return;
  m_source = wxEventLoopBase::AddSourceForFD(grabber.Fd(), this, wxEVENT_SOURCE_INPUT);
  // Events Xlib read along with a reply wait in its queue, not on the socket.
  m_grabber.Dispatch();
}

CWxKeyGrabWatch::~CWxKeyGrabWatch() { delete m_source; }

}  // namespace orun
