#pragma once
// What Crossbar's main window does, without the toolkit: its texts, the
// question before quitting, and the order of start-up and shut-down around
// the application thread. The wx frame calls it and only draws.
//
// Threads: window thread only.
#include <functional>
#include <string>
#include <vector>

#include "crossbar/CLogPane.h"

namespace orun {

class CMainWindowLogic {
 public:
  using StartFunction = std::function<bool()>;
  using StopFunction = std::function<void()>;
  // Asks a yes/no question; true for Yes.
  using AskFunction = std::function<bool(const std::string& question, const std::string& caption)>;

  static constexpr const char* kQuitQuestion = "Are you sure you want to quit?";

  CMainWindowLogic(CLogPane& pane, StartFunction start, StopFunction stop);
  ~CMainWindowLogic();

  static std::string Title();
  static std::string AboutCaption();
  static std::string AboutVersionLine();
  // The maker's four lines under the version line: name, copyright, legal
  // warning, support.
  static std::vector<std::string> AboutMakerLines();

  // Once the pane exists: routes activity lines to it and starts the server.
  bool OnCreated();
  // Close box, File/Exit, Alt+F4: true when the window is to be destroyed.
  bool OnCloseRequest(const AskFunction& ask) const;
  // The window is going: no more lines to the pane, the server stops and
  // finishes its final shutdown, the timer resolution is given back. Once.
  void OnDestroy();
  bool IsDestroyed() const { return m_destroyed; }

 private:
  CLogPane& m_pane;
  StartFunction m_start;
  StopFunction m_stop;
  bool m_started = false;
  bool m_destroyed = false;
};

}  // namespace orun
