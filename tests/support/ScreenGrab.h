#pragma once
// What the screen shows, as the X server has it: the toolkit's screen copies
// leave native child windows (video sinks) out and may give back what the
// screen held before a window was drawn. Kept apart from the tests, whose
// headers Xlib's macros would break.
#include <vector>

namespace orun::test {

// rgb gets width x height pixels (3 bytes each, rows top to bottom) of the
// screen from (x, y); false when the display cannot be read.
bool GrabScreenRgb(int x, int y, int width, int height, std::vector<unsigned char>& rgb);

}  // namespace orun::test
