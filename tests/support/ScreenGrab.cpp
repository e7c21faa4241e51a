/*
 * Copies a rectangle of the X root window into packed RGB bytes. Each call opens its own display
 * connection and closes it again, so nothing is kept between grabs.
 */
#include "tests/support/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orun::test {
namespace {

// Counts the zero bits below a colour mask: 0xFF00 gives 8. The test for 0 keeps an empty mask
// from looping forever.
int MaskShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

bool GrabScreenRgb(int x, int y, int width, int height, std::vector<unsigned char>& rgb) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The root window's image holds every window drawn on it.
  XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (shot != nullptr) {
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t at = 0;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(shot, column, row);
        // The masks come from the image itself, so the output is red, green, blue whichever order
        // the server stores them in.
        rgb[at++] = static_cast<unsigned char>((pixel & shot->red_mask) >> MaskShift(shot->red_mask));
        rgb[at++] = static_cast<unsigned char>((pixel & shot->green_mask) >> MaskShift(shot->green_mask));
        rgb[at++] = static_cast<unsigned char>((pixel & shot->blue_mask) >> MaskShift(shot->blue_mask));
      }
    }
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return shot != nullptr;
}

}  // namespace orun::test
