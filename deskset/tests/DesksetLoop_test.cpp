/*
 * Runs RunDesksetLoop() on scripted windows and compares the order in which it shows the login
 * dialog and the panel. Each row lists the results the windows give, and the double hands them out
 * in turn while noting every call.
 */
#include "deskset/DesksetLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orun {
namespace {

// Plays the windows' ends from a script and records each dialog shown.
struct ScriptedWindows final : IDesksetWindows {
  LoginDialogResult RunLoginDialog(bool firstStart) override {
    shown.push_back(firstStart ? "login(first)" : "login");
    // at() throws once the script is used up, so a loop that goes on too long fails the test
    // instead of reading past the end.
    return logins.at(nextLogin++);
  }
  PanelResult RunPanel() override {
    shown.push_back("panel");
    return panels.at(nextPanel++);
  }
  std::vector<LoginDialogResult> logins;
  std::vector<PanelResult> panels;
  std::size_t nextLogin = 0, nextPanel = 0;
  std::vector<std::string> shown;
};

TEST(DesksetLoop, LogoutBringsANewLoginDialogAndAnyOtherEndStops) {
  using L = LoginDialogResult;
  using P = PanelResult;
  struct Row {
    std::vector<L> logins;
    std::vector<P> panels;
    std::vector<std::string> shown;
  };
  // In the fourth row two logouts each bring back the login dialog, now without "(first)", until
  // the third login is cancelled.
  const Row rows[] = {
      {{L::Cancelled}, {}, {"login(first)"}},
      {{L::QuitForUpdate}, {}, {"login(first)"}},
      {{L::LoggedIn}, {P::Closed}, {"login(first)", "panel"}},
      {{L::LoggedIn, L::LoggedIn, L::Cancelled}, {P::LoggedOut, P::LoggedOut},
       {"login(first)", "panel", "login", "panel", "login"}},
      {{L::LoggedIn, L::QuitForUpdate}, {P::LoggedOut}, {"login(first)", "panel", "login"}},
  };
  for (const Row& row : rows) {
    ScriptedWindows windows;
    windows.logins = row.logins;
    windows.panels = row.panels;
    RunDesksetLoop(windows);
    EXPECT_EQ(windows.shown, row.shown);
  }
}

}  // namespace
}  // namespace orun
