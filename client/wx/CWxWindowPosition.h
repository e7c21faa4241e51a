#pragma once
// Keeps one window's place under its name in the profile. The toolkit keeps
// no normal rectangle of a maximised window, so this follows the window's
// moves and sizes and remembers the last rectangle it had while neither
// minimised nor maximised; that is what Save stores. The rectangle is the
// frame's top-left corner (where a move puts the window back) and the
// client area's size (what its layout is given; a window manager adds its
// frame outside), so neither drifts from one start to the next.
//
// Threads: user-interface thread only. Lives no longer than its window.
#include <string>

#include <wx/event.h>

#include "client/CProfileSettings.h"
#include "client/WindowPlacement.h"

class wxTopLevelWindow;

namespace orun {

class CWxWindowPosition {
 public:
  // windowName: "Main", "SplitScreen", "Login", ...; withSize: the size is
  // stored and restored too.
  CWxWindowPosition(wxTopLevelWindow& window, std::string windowName, bool withSize);
  ~CWxWindowPosition();
  CWxWindowPosition(const CWxWindowPosition&) = delete;
  CWxWindowPosition& operator=(const CWxWindowPosition&) = delete;

  // Moves the window where it was saved (see DecideWindowRestore).
  void Restore(CProfileSettings& profile);
  void Save(CProfileSettings& profile);
  // The same for a program that keeps its settings elsewhere.
  void Restore(const StoredWindowPosition& stored);
  WindowRect RectToSave();
  const WindowRect& NormalRect() const { return m_normal; }

 private:
  void Follow(wxEvent& event);
  void Remember();

  wxTopLevelWindow& m_window;
  std::string m_name;
  bool m_withSize;
  WindowRect m_normal;
};

}  // namespace orun
