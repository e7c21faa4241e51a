#pragma once
// The steps gui tests share: running the toolkit's events until a condition
// holds, and photographing a window (or saving a drawn image) into the
// test's output folder ($ORUN_GUI_OUTPUT_DIR, else ./gui-output), where the
// pictures are kept for review. Header only, so the test support library
// itself needs no toolkit.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/File.h"
#include "tests/support/ScreenGrab.h"

namespace orun::test {

inline std::string GuiOutputFolder() {
  const char* dir = std::getenv("ORUN_GUI_OUTPUT_DIR");
  return dir && *dir ? std::string(dir) : std::string("gui-output");
}

// Runs the toolkit's events until done() or about 10 s have passed.
inline bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    if (done()) return true;
    SleepMs(10);
  }
  return false;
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

// Photographs the painted window into the output folder; returns the
// picture, which must show something drawn.
inline wxImage PhotographWindow(wxWindow& window, const std::string& name) {
  const wxImage image = ScreenImageOf(window);
  SaveGuiImage(image, name);
  EXPECT_FALSE(IsUniform(image)) << name << " shows nothing drawn";
  return image;
}

}  // namespace orun::test
