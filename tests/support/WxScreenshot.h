#pragma once
// The steps gui tests share: running the toolkit's events until a condition
// holds, and photographing a window (or saving a drawn image) into the
// test's output folder ($ORUN_GUI_OUTPUT_DIR, else ./gui-output), where the
// pictures are kept for review. Header only, so the test support library
// itself needs no toolkit.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/File.h"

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

// What the screen shows of the window, frame included.
inline wxImage ScreenImageOf(wxWindow& window) {
  const wxRect rect = window.GetScreenRect();
  wxBitmap shot(rect.GetWidth(), rect.GetHeight(), 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.GetWidth(), rect.GetHeight(), &screen, rect.GetX(), rect.GetY());
  }
  return shot.ConvertToImage();
}

inline void PhotographWindow(wxWindow& window, const std::string& name) { SaveGuiImage(ScreenImageOf(window), name); }

}  // namespace orun::test
