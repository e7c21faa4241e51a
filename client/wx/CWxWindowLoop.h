#pragma once
// Runs a program's main window modelessly with an event loop of its own
// until End. Shown with ShowModal, GTK's grab would keep every modeless
// window the main window opens from the mouse and the keyboard; shown this
// way they take input beside it, and modal dialogs stay modal. An End that
// comes while a modal dialog's loop runs inside this one (a lost link, a
// stop signal) waits for that dialog to close: GTK ends the innermost loop,
// so ending this one from inside would end the dialog's. When the window is
// activated again with none of its controls focused, one takes the focus.
//
// Threads: the user-interface thread only. Lives no longer than its window.
#include <wx/event.h>

class wxGUIEventLoop;
class wxTopLevelWindow;

namespace orun {

class CWxWindowLoop {
 public:
  explicit CWxWindowLoop(wxTopLevelWindow& window);
  ~CWxWindowLoop();
  CWxWindowLoop(const CWxWindowLoop&) = delete;
  CWxWindowLoop& operator=(const CWxWindowLoop&) = delete;

  // Shows the window and returns the code End gave once its loop is left,
  // the window hidden; at once when End came before.
  int Run();
  // The first call counts; later ones are ignored.
  void End(int code);
  bool Ended() const { return m_ended; }
  bool Running() const { return m_loop != nullptr; }

 private:
  // Leaves the loop when it is the one running; false when it is not.
  bool ExitIfActive();
  void OnActivate(wxActivateEvent& event);
  void OnIdle(wxIdleEvent& event);

  wxTopLevelWindow& m_window;
  wxGUIEventLoop* m_loop = nullptr;
  bool m_ended = false;
  bool m_exiting = false;
  int m_code = 0;
};

}  // namespace orun
