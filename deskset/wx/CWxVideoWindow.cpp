#include "deskset/wx/CWxVideoWindow.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>

#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

// The sink paints every pixel: the toolkit must not paint over it.
class CVideoArea final : public wxWindow {
 public:
  explicit CVideoArea(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(CWxVideoWindow::kWidth, CWxVideoWindow::kHeight)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
  }
};

NativeWindowHandle NativeHandleOf(wxWindow& window) {
  GdkWindow* drawing = window.GTKGetDrawingWindow();
  if (drawing == nullptr || !GDK_IS_X11_WINDOW(drawing) || !gdk_window_ensure_native(drawing)) return 0;
  return static_cast<NativeWindowHandle>(GDK_WINDOW_XID(drawing));
}

}  // namespace

CWxVideoWindow::CWxVideoWindow(wxWindow* parent, int sourceClient, std::function<void()> closed) {
  auto* frame = new wxFrame(parent, wxID_ANY, wxString::Format("Video %d", sourceClient), wxDefaultPosition,
                            wxDefaultSize, wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX);
  m_frame = frame;
  m_area = new CVideoArea(frame);
  CWxClientAreas::KeepClientSize(*frame, wxSize(kWidth, kHeight));
  frame->Bind(wxEVT_CLOSE_WINDOW, [closed = std::move(closed)](wxCloseEvent&) { closed(); });
  frame->Show();
  m_handle = NativeHandleOf(*m_area);
}

CWxVideoWindow::~CWxVideoWindow() {
  if (m_frame) m_frame->Destroy();
}

}  // namespace orun
