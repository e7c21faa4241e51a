/*
 * Opens a frame whose inner area lends its native X11 window to the video sink. The constructor
 * shows the frame first and then takes the handle. ShowMessage puts text in the picture's place,
 * and an empty text ends the area's own painting. The destructor destroys the frame.
 */
#include "deskset/wx/CWxVideoWindow.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/arrstr.h>

#include <string>
#include <vector>

#include "platform/wx/CWxClientAreas.h"

namespace orun {
namespace {

// The sink paints every pixel: the toolkit must not paint over it, until a
// message takes the picture's place.
class CVideoArea final : public wxWindow {
 public:
  explicit CVideoArea(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(CWxVideoWindow::kWidth, CWxVideoWindow::kHeight)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      // The message is wrapped anew for the new width; without one no repaint is asked for.
      if (!m_message.empty()) Refresh();
      event.Skip();
    });
  }
  void SetMessage(const std::string& text) {
    m_message = text;
    Refresh();
  }
  const std::string& Message() const { return m_message; }

 private:
  void Paint() {
    // Made even when nothing is drawn, since a paint handler must create a paint DC.
    wxPaintDC dc(this);
    if (m_message.empty()) return;
    const wxSize size = GetClientSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(11).Bold()));
    // Wrapped at the words to the area's width, centred.
    constexpr int kMarginPx = 8;
    std::vector<wxString> lines;
    wxString line;
    for (const wxString& word : wxSplit(wxString::FromUTF8(m_message), ' ')) {
      const wxString longer = line.empty() ? word : line + " " + word;
      // The first word of a line is accepted whatever its width, so a word too long for the area
      // overhangs instead of leaving an empty line. An area 200 wide leaves 184 for text.
      if (!line.empty() && dc.GetTextExtent(longer).x > size.x - 2 * kMarginPx) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
    }
    if (!line.empty()) lines.push_back(line);
    const int lineHeight = dc.GetCharHeight();
    // Three lines of 20 in a height of 240 start at 90.
    int y = (size.y - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const wxString& text : lines) {
      dc.DrawText(text, (size.x - dc.GetTextExtent(text).x) / 2, y);
      y += lineHeight;
    }
  }

  std::string m_message;
};

NativeWindowHandle NativeHandleOf(wxWindow& window) {
  GdkWindow* drawing = window.GTKGetDrawingWindow();
  // Gives 0 when there is no X11 window to hand over, as on another GDK backend.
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
  // The event is not skipped, so the toolkit's default handler does not destroy the frame; closed
  // decides what follows.
  frame->Bind(wxEVT_CLOSE_WINDOW, [closed = std::move(closed)](wxCloseEvent&) { closed(); });
  frame->Show();
  // Taken after Show, because the area has no GDK window until it is realised.
  m_handle = NativeHandleOf(*m_area);
}

void CWxVideoWindow::ShowMessage(const std::string& text) {
  // The cast holds because the constructor puts a CVideoArea there.
  if (m_area) static_cast<CVideoArea*>(m_area.get())->SetMessage(text);
}

std::string CWxVideoWindow::Message() const {
  return m_area ? static_cast<const CVideoArea*>(m_area.get())->Message() : std::string();
}

CWxVideoWindow::~CWxVideoWindow() {
  if (m_frame) m_frame->Destroy();
}

}  // namespace orun
