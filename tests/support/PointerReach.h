#pragma once
// Whether the real pointer reaches a control: the X server moves it
// (XTest, as a user's mouse would) and says which window lies under it,
// and GDK which of the toolkit's widgets that part of the window belongs
// to. A control squashed to a sliver, cut off by the window's edge or
// covered by another window is not reached. Kept apart from the tests,
// whose headers Xlib's macros would break; the widget is the toolkit's
// native handle (wxWindow::GetHandle), passed untyped so the tests need
// no GTK headers.
#include <string>

namespace orun::test {

// Moves the pointer to (x, y) on the screen; true when it then lies over
// widget or one of its parts. Else false, with over naming what it lies
// over instead.
bool PointerReaches(void* widget, int x, int y, std::string& over);

// Moves the pointer to (x, y) on the screen, nothing more.
void MovePointer(int x, int y);

}  // namespace orun::test
