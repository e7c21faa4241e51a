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

// Whether the point (x, y) of the screen's area shows rgb, within the
// leeway of H.264 and the colour conversions.
inline bool ShowsColourAt(const wxImage& image, int x, int y, std::uint32_t rgb) {
  const int expected[] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
  const int seen[] = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(expected[i] - seen[i]) > 48) return false;
  }
  return true;
}

// Whether the middle of the screen's area shows rgb (H.264 and the colour
// conversions leave it a little off).
inline bool ShowsColour(const wxRect& area, std::uint32_t rgb) {
  const wxImage image = GrabScreen(area);
  if (!image.IsOk()) return false;
  return ShowsColourAt(image, image.GetWidth() / 2, image.GetHeight() / 2, rgb);
}

// Whether the area shows the whole of orun-rtsp-source's bars (640x480):
// near three corners the picture's own corner colour (white, blue, dark
// blue; the fourth is noise). A picture cut to its top-left quarter shows
// green top right and white bottom left.
inline bool ShowsWholeBars(const wxRect& area) {
  const wxImage image = GrabScreen(area);
  if (!image.IsOk() || image.GetWidth() < 32 || image.GetHeight() < 32) return false;
  constexpr int kInset = 8;
  const int right = image.GetWidth() - 1 - kInset;
  const int bottom = image.GetHeight() - 1 - kInset;
  return ShowsColourAt(image, kInset, kInset, 0xFFFFFF) && ShowsColourAt(image, right, kInset, 0x0000FF) &&
         ShowsColourAt(image, kInset, bottom, 0x00388F);
}

}  // namespace orun::test
