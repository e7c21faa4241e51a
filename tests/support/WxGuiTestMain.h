#pragma once
// The main of a gui test program: GoogleTest under a real toolkit on the
// virtual display xvfb-run gives it. Header only, so the test support
// library itself needs no toolkit.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

namespace orun::test {

inline int RunWxGuiTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No display is a broken fixture, never a reason to pass.
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "FAIL: DISPLAY is not set; this test runs under xvfb-run\n");
    return 1;
  }
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "FAIL: the toolkit could not open display %s\n", std::getenv("DISPLAY"));
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}

}  // namespace orun::test
