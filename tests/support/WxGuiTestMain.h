#pragma once
// The main of a gui test program: GoogleTest under a real toolkit on the
// virtual display the test runs on. Header only, so the test support
// library itself needs no toolkit.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

namespace orun::test {

// A toolkit assertion is a fault an operator would see as a message box:
// it fails the running test (or the program, outside a test) instead.
inline void FailOnToolkitAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                                   const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << function.utf8_string() << ": "
                                         << condition.utf8_string() << " " << message.utf8_string();
}

// Guard: what a program keeps alive around its windows (made once the
// toolkit has started, ended before the toolkit ends).
template <typename Guard>
int RunWxGuiTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // No display is a broken fixture, never a reason to pass.
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "FAIL: DISPLAY is not set; this test runs on a virtual display\n");
    return 1;
  }
  wxSetAssertHandler(FailOnToolkitAssertion);
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "FAIL: the toolkit could not open display %s\n", std::getenv("DISPLAY"));
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  int result = 0;
  {
    [[maybe_unused]] Guard guard;
    result = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  return result;
}

}  // namespace orun::test
