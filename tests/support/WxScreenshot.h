#pragma once
// The steps gui tests share: running the toolkit's events until a condition
// holds, and photographing a window (or saving a drawn image) into the
// test's output folder ($ORUN_GUI_OUTPUT_DIR, else ./gui-output), where the
// pictures are kept for review. Header only, so the test support library
// itself needs no toolkit.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/PointerReach.h"
#include "tests/support/ScreenGrab.h"

namespace orun::test {

inline std::string GuiOutputFolder() {
  const char* dir = std::getenv("ORUN_GUI_OUTPUT_DIR");
  return dir && *dir ? std::string(dir) : std::string("gui-output");
}

// Runs the toolkit's events until done() or 30 s have passed: a window's
// first paint or the answer to a click through XTest takes seconds on a
// machine loaded at twice its cores.
inline bool PumpUntil(const std::function<bool()>& done) {
  const std::uint64_t until = MonotonicMs() + 30000;
  while (MonotonicMs() < until) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    if (done()) return true;
    SleepMs(10);
  }
  return done();
}

// Runs the toolkit's events for ms milliseconds (lets windows paint).
inline void PumpFor(std::uint64_t ms) {
  const std::uint64_t until = MonotonicMs() + ms;
  PumpUntil([&] { return MonotonicMs() >= until; });
}

inline void SaveGuiImage(const wxImage& image, const std::string& name) {
  ASSERT_TRUE(CreateFolders(GuiOutputFolder()));
  const std::string path = GuiOutputFolder() + "/" + name;
  EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
  std::printf("screenshot: %s\n", path.c_str());
}

// The screen in rect as an image, read from the X server (the toolkit's
// own screen copy can give back what the screen held before); not IsOk
// when it cannot be read.
inline wxImage GrabScreen(const wxRect& rect) {
  std::vector<unsigned char> rgb;
  if (!GrabScreenRgb(rect.x, rect.y, rect.width, rect.height, rgb)) return {};
  wxImage image(rect.width, rect.height, false);
  std::copy(rgb.begin(), rgb.end(), image.GetData());
  return image;
}

// True when every pixel of the image has the first pixel's colour: a
// window region that shows nothing drawn.
inline bool IsUniform(const wxImage& image) {
  const int n = image.GetWidth() * image.GetHeight();
  const unsigned char* rgb = image.GetData();
  for (int i = 1; i < n; ++i) {
    if (rgb[3 * i] != rgb[0] || rgb[3 * i + 1] != rgb[1] || rgb[3 * i + 2] != rgb[2]) return false;
  }
  return true;
}

// Counts the paints of one window while it lives.
class CPaintWatch {
 public:
  explicit CPaintWatch(wxWindow& window) : m_window(window) {
    m_window.Bind(wxEVT_PAINT, &CPaintWatch::OnPaint, this);
  }
  ~CPaintWatch() { m_window.Unbind(wxEVT_PAINT, &CPaintWatch::OnPaint, this); }
  CPaintWatch(const CPaintWatch&) = delete;
  CPaintWatch& operator=(const CPaintWatch&) = delete;
  int Paints() const { return m_paints; }

 private:
  void OnPaint(wxPaintEvent& event) {
    ++m_paints;
    event.Skip();  // the window paints itself as ever
  }
  wxWindow& m_window;
  int m_paints = 0;
};

// What the screen shows of the window, frame included, once the window is
// on the screen and has painted all of itself since this call.
inline wxImage ScreenImageOf(wxWindow& window) {
  EXPECT_TRUE(PumpUntil([&] { return window.IsShownOnScreen(); })) << "the window never reached the screen";
  {
    CPaintWatch watch(window);
    window.Refresh();
    window.Update();
    EXPECT_TRUE(PumpUntil([&] { return watch.Paints() > 0; })) << "the window never painted";
  }
  // A question the X server answers on the toolkit's connection: once the
  // answer is back, the paint sent before it is on the screen for the
  // grab's own connection to read.
  (void)wxGetMousePosition();
  // A maximised window's frame may reach past the screen's edges under a
  // window manager; the screen holds only what lies on it.
  return GrabScreen(window.GetScreenRect().Intersect(wxRect(wxGetDisplaySize())));
}

// A shown top-level window's client area against what its layout needs
// (its sizer's minimum, within the screen): the window manager's frame must
// come outside it, or the last row of controls is cut.
inline void ExpectLayoutWhole(wxWindow& window, const std::string& name) {
  auto* top = wxDynamicCast(&window, wxTopLevelWindow);
  if (!top || !top->GetSizer() || top->IsMaximized() || top->IsFullScreen()) return;
  const auto needs = [&] {
    const wxSize room = top->WindowToClientSize(wxGetClientDisplayRect().GetSize());
    const wxSize layout = top->GetSizer()->GetMinSize();
    return wxSize(std::min(layout.x, room.x), std::min(layout.y, room.y));
  };
  const auto whole = [&] {
    const wxSize client = top->GetClientSize();
    return client.x >= needs().x && client.y >= needs().y;
  };
  EXPECT_TRUE(PumpUntil(whole)) << name << ": the client area " << top->GetClientSize().x << "x"
                                << top->GetClientSize().y << " is smaller than its layout's " << needs().x << "x"
                                << needs().y;
}

// The part of control its parents below the top-level window leave in view.
inline wxRect InViewOf(wxWindow& control) {
  wxRect inView = control.GetScreenRect();
  for (wxWindow* up = control.GetParent(); up && !up->IsTopLevel(); up = up->GetParent()) {
    inView.Intersect(wxRect(up->ClientToScreen(wxPoint(0, 0)), up->GetClientSize()));
  }
  return inView;
}

inline bool InScrolledArea(const wxWindow& control) {
  for (wxWindow* up = control.GetParent(); up && !up->IsTopLevel(); up = up->GetParent()) {
    if (wxDynamicCast(up, wxScrolledWindow)) return true;
  }
  return false;
}

// The controls a user can work (enabled, shown, taking input: no labels,
// boxes or lines) that are in view below the top-level window (whose own
// edge clips nothing, so a row it cuts off is found), or in a scrolled
// area, where the user scrolls to them.
inline void CollectWorkableControls(wxWindow& parent, std::vector<wxWindow*>& found) {
  for (wxWindow* child : parent.GetChildren()) {
    if (child->IsTopLevel() || !child->IsShownOnScreen() || !child->IsEnabled()) continue;
    if (wxDynamicCast(child, wxControl) && child->AcceptsFocus()) {
      if (!InViewOf(*child).IsEmpty() || InScrolledArea(*child)) found.push_back(child);
    }
    CollectWorkableControls(*child, found);
  }
}

inline std::string DescribeControl(const wxWindow& control) {
  return wxString(control.GetClassInfo()->GetClassName()).utf8_string() + " \"" + control.GetLabel().utf8_string() +
         "\"";
}

// Brings control into view in the scrolled area that holds it, if any (a
// layout larger than the screen scrolls): as a user scrolls to it.
inline void ScrollIntoView(wxWindow& control) {
  for (wxWindow* up = control.GetParent(); up && !up->IsTopLevel(); up = up->GetParent()) {
    auto* scrolled = wxDynamicCast(up, wxScrolledWindow);
    if (!scrolled) continue;
    int stepX = 0, stepY = 0;
    scrolled->GetScrollPixelsPerUnit(&stepX, &stepY);
    if (stepX <= 0 || stepY <= 0) return;
    // The control's middle in the area's whole (unscrolled) layout, put in
    // the middle of what the area shows.
    const wxPoint at = scrolled->CalcUnscrolledPosition(
        scrolled->ScreenToClient(control.GetScreenRect().GetPosition()) + control.GetSize() / 2);
    const wxSize shows = scrolled->GetClientSize();
    const wxPoint was = scrolled->GetViewStart();
    scrolled->Scroll(std::max(0, (at.x - shows.x / 2) / stepX), std::max(0, (at.y - shows.y / 2) / stepY));
    if (scrolled->GetViewStart() == was) return;
    scrolled->Update();
    PumpFor(20);  // the controls' windows moved on the X server
    return;
  }
}

// Every control a user can work in a top-level window, each as high as it
// needs, against the real pointer: moved by XTest to each one's middle
// (scrolled into view first where its window scrolls), it must lie over
// that control, not the frame, another control or another window. Hovering
// only, so the test's flow runs on; the pointer goes back where it was.
inline void ExpectEveryControlReachable(wxWindow& window, const std::string& name) {
  if (!window.IsTopLevel()) return;
  std::vector<wxWindow*> controls;
  CollectWorkableControls(window, controls);
  const wxPoint was = wxGetMousePosition();
  for (wxWindow* each : controls) {
    ScrollIntoView(*each);
    const wxRect inView = InViewOf(*each);
    const std::string control = DescribeControl(*each);
    if (inView.IsEmpty()) {
      ADD_FAILURE() << name << ": " << control << " cannot be scrolled into view";
      continue;
    }
    EXPECT_GE(inView.GetHeight(), each->GetEffectiveMinSize().y) << name << ": " << control << " is squashed";
    const wxPoint middle(inView.GetLeft() + inView.GetWidth() / 2, inView.GetTop() + inView.GetHeight() / 2);
    std::string over;
    if (PointerReaches(each->GetHandle(), middle.x, middle.y, over)) continue;
    // What covers or cuts the control, kept for the failure's review.
    SaveGuiImage(GrabScreen(wxRect(wxGetDisplaySize())), "unreached-" + name);
    ADD_FAILURE() << name << ": the pointer at (" << middle.x << ", " << middle.y << ") over " << control
                  << " lies over " << over;
  }
  std::printf("%s: the pointer reached %zu controls\n", name.c_str(), controls.size());
  MovePointer(was.x, was.y);
  PumpFor(20);  // the controls hear the pointer leave
}

// Photographs the painted window into the output folder; returns the
// picture, which must show something drawn, and a top-level window's whole
// layout with every control under the real pointer's reach.
inline wxImage PhotographWindow(wxWindow& window, const std::string& name) {
  ExpectLayoutWhole(window, name);
  // A user opens a window with a click, and the window manager puts it in
  // front; one a test opens, with no click, it may keep behind the window
  // in front. Only what the manager keeps above all (a panel on top) is
  // left over it.
  if (window.IsTopLevel()) window.Raise();
  const wxImage image = ScreenImageOf(window);
  SaveGuiImage(image, name);
  EXPECT_FALSE(IsUniform(image)) << name << " shows nothing drawn";
  ExpectEveryControlReachable(window, name);
  return image;
}

}  // namespace orun::test
