/*
 * Tracks a window's last normal rectangle through its size and move events and exchanges it with
 * the stored settings. Both events end in Remember, which leaves the rectangle alone while the
 * window is maximised, minimised or full screen. Restore sizes through KeepClientSize, so an
 * installed CWxClientAreas can apply the size again at the next show.
 */
#include "client/wx/CWxWindowPosition.h"

#include <wx/toplevel.h>

#include "client/WindowPlacement.h"
#include "platform/wx/CWxClientAreas.h"
#include "client/wx/WindowFunctions.h"

namespace orun {

CWxWindowPosition::CWxWindowPosition(wxTopLevelWindow& window, std::string windowName, bool withSize)
    : m_window(window), m_name(std::move(windowName)), m_withSize(withSize) {
  // Gives Save a rectangle even if no event arrives first.
  Remember();
  m_window.Bind(wxEVT_SIZE, &CWxWindowPosition::Follow, this);
  m_window.Bind(wxEVT_MOVE, &CWxWindowPosition::Follow, this);
}

CWxWindowPosition::~CWxWindowPosition() {
  m_window.Unbind(wxEVT_SIZE, &CWxWindowPosition::Follow, this);
  m_window.Unbind(wxEVT_MOVE, &CWxWindowPosition::Follow, this);
}

void CWxWindowPosition::Follow(wxEvent& event) {
  Remember();
  // Lets the window's own handlers, such as its layout on a size event, still run.
  event.Skip();
}

void CWxWindowPosition::Remember() {
  if (m_window.IsMaximized() || m_window.IsIconized() || m_window.IsFullScreen()) return;
  const wxPoint place = m_window.GetPosition();
  const wxSize client = m_window.GetClientSize();
  // A frame at (100, 50) with a 640x480 client area gives {100, 50, 740, 530}.
  m_normal = {place.x, place.y, place.x + client.GetWidth(), place.y + client.GetHeight()};
}

void CWxWindowPosition::Restore(CProfileSettings& profile) { Restore(ReadWindowPosition(profile, m_name)); }

void CWxWindowPosition::Restore(const StoredWindowPosition& stored) {
  const wxSize size = m_window.GetClientSize();
  const WindowMove move =
      DecideWindowRestore(stored, m_withSize, size.GetWidth(), size.GetHeight(), DisplayRects());
  if (!move.move) return;
  m_window.Move(move.x, move.y);
  if (move.resize) CWxClientAreas::KeepClientSize(m_window, wxSize(move.width, move.height));
  Remember();
}

void CWxWindowPosition::Save(CProfileSettings& profile) { profile.SetWindowPosition(m_name, RectToSave()); }

WindowRect CWxWindowPosition::RectToSave() {
  Remember();
  return WindowRectToSave(m_normal, m_withSize);
}

}  // namespace orun
