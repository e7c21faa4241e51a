#pragma once
// What the video tests share: the test RTSP source (TestRtspSource.h), the
// screen as the X server has it (the sinks' native windows included) and
// whether a picture shows a source's colour.
#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <cstdint>
#include <cstdlib>

#include "tests/support/TestRtspSource.h"
#include "tests/support/WxScreenshot.h"

namespace orun::test {

// Whether the middle of the screen's area shows rgb (H.264 and the colour
// conversions leave it a little off).
inline bool ShowsColour(const wxRect& area, std::uint32_t rgb) {
  const wxImage image = GrabScreen(area);
  if (!image.IsOk()) return false;
  const int x = image.GetWidth() / 2;
  const int y = image.GetHeight() / 2;
  const int expected[] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  const int seen[] = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(expected[i] - seen[i]) > 48) return false;
  }
  return true;
}

}  // namespace orun::test
