#pragma once
// The virtual display's windows as xdotool sees and drives them, for gui
// tests that run a whole Deskset: windows found by title, their place on
// the screen, and real pointer clicks.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <wx/gdicmn.h>

namespace orun::test {

// Output of a shell command, without its last line end.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The first window whose title matches the regular expression; empty when none.
inline std::string FindWindow(const std::string& title) {
  return Shell("xdotool search --name '" + title + "' 2>/dev/null | head -1");
}

inline wxRect WindowRect(const std::string& id) {
  std::map<std::string, int> values;
  std::istringstream lines(Shell("xdotool getwindowgeometry --shell " + id));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
  }
  return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// Moves the pointer to a point of the screen and waits until it is there.
// (xdotool's --sync waits for a movement, so it would wait for ever when
// the pointer is there already.)
inline void MovePointer(int x, int y) {
  std::map<std::string, int> at;
  std::istringstream lines(Shell("xdotool getmouselocation --shell"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) at[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
  }
  if (at["X"] == x && at["Y"] == y) return;
  // Bounded: a point the pointer cannot reach would leave --sync waiting.
  Shell("timeout 5 xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
}

// A click of the first button at a point of the screen.
inline void Click(int x, int y) {
  MovePointer(x, y);
  Shell("xdotool click 1");
}

// The titles of the screen's windows, for failure messages.
inline std::string WindowTitles() { return Shell("xwininfo -root -tree | grep -o '\"[^\"]*\"' | sort -u"); }

}  // namespace orun::test
