// A main window run by CWxWindowLoop: modeless, so a window it opens is
// not under a modal grab; an end asked for while a modal dialog of its own
// runs waits until that dialog has closed, and only then leaves the loop
// with the code given; an end before the run returns at once.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <vector>

#include "client/wx/CWxWindowLoop.h"
#include "tests/support/WxGuiTestMain.h"

namespace orun {
namespace {

TEST(WindowLoop, AnEndDuringAModalDialogWaitsForItsClose) {
  wxDialog window(nullptr, wxID_ANY, "Main");
  CWxWindowLoop loop(window);
  std::vector<const char*> steps;
  wxTimer start;
  start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    EXPECT_TRUE(window.IsShown());
    EXPECT_FALSE(window.IsModal()) << "the main window is under no grab of its own";
    wxDialog modal(&window, wxID_ANY, "Modal");
    wxTimer inside, close;
    inside.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      loop.End(wxID_OK);  // as a lost link would, while the dialog runs
      steps.push_back("end asked");
      // Closed only once the dialog has run on: a timer started here could
      // come first on a loaded machine.
      modal.CallAfter([&] {
        steps.push_back("dialog still runs");
        close.StartOnce(200);
      });
    });
    close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      steps.push_back("dialog closes");
      modal.EndModal(wxID_CANCEL);
    });
    inside.StartOnce(100);
    EXPECT_EQ(modal.ShowModal(), wxID_CANCEL);
    steps.push_back("dialog closed");
  });
  start.StartOnce(100);
  EXPECT_EQ(loop.Run(), wxID_OK);
  EXPECT_FALSE(window.IsShown());
  EXPECT_EQ(steps, (std::vector<const char*>{"end asked", "dialog still runs", "dialog closes", "dialog closed"}));
}

TEST(WindowLoop, AnEndBeforeTheRunReturnsAtOnce) {
  wxDialog window(nullptr, wxID_ANY, "Main");
  CWxWindowLoop loop(window);
  loop.End(wxID_CANCEL);
  loop.End(wxID_OK);  // the first end counts
  EXPECT_EQ(loop.Run(), wxID_CANCEL);
  EXPECT_FALSE(window.IsShown());
}

}  // namespace
}  // namespace orun
