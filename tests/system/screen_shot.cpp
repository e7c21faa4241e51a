// Photographs part of the X screen for the system tests that drive real
// windows: writes it as a PNG and prints how many colours it holds, so a
// test can tell drawn keys from a plain strip of colour.
//   screen_shot <out.png> <x> <y> <width> <height>
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "tests/support/ScreenGrab.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: screen_shot <out.png> <x> <y> <width> <height>\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const int width = std::atoi(argv[4]), height = std::atoi(argv[5]);
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "screen_shot: bad size %dx%d\n", width, height);
    return 2;
  }
  std::vector<unsigned char> rgb;
  if (!orun::test::GrabScreenRgb(x, y, width, height, rgb)) {
    std::fprintf(stderr, "screen_shot: the display cannot be read\n");
    return 1;
  }
  std::set<unsigned> colours;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int row = 0; row < height; ++row) {
    auto* line = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(row) * stride);
    for (int column = 0; column < width; ++column) {
      const unsigned char* p = &rgb[(static_cast<std::size_t>(row) * width + column) * 3];
      line[column] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(surface);
  const cairo_status_t written = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "screen_shot: %s cannot be written\n", argv[1]);
    return 1;
  }
  std::printf("colours %zu\n", colours.size());
  return 0;
}
